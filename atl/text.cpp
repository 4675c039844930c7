#include "atl/text.h"

#include <cstdint>

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

void Append(std::wstring& out, char32_t codePoint) {
  if (sizeof(wchar_t) == 2 && codePoint > 0xFFFF) {
    codePoint -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF)));
  } else {
    out.push_back(static_cast<wchar_t>(codePoint));
  }
}

}  // namespace

std::wstring WidenUtf8(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint8_t lead = static_cast<uint8_t>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
      Append(out, REPLACEMENT);
      ++i;
      continue;
    }
    char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
    size_t taken = 1;
    for (; taken < length; ++taken) {
      uint8_t next = static_cast<uint8_t>(text[i + taken]);
      if ((next & 0xC0) != 0x80) break;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    static const char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    bool wellFormed = taken == length && codePoint >= SMALLEST[length] && codePoint <= 0x10FFFF &&
                      (codePoint < 0xD800 || codePoint > 0xDFFF);
    if (!wellFormed) {
      Append(out, REPLACEMENT);
      i += taken;  // the bytes that belonged to the broken sequence
      continue;
    }
    Append(out, codePoint);
    i += length;
  }
  return out;
}

void ReplaceAll(std::wstring& target, const std::wstring& pattern, const std::wstring& replacement) {
  if (pattern.empty()) return;
  size_t position = 0;
  while ((position = target.find(pattern, position)) != std::wstring::npos) {
    target.replace(position, pattern.size(), replacement);
    position += replacement.size();
  }
}

void StripTrailingBackslash(std::wstring& path) {
  if (!path.empty() && path.back() == L'\\') path.pop_back();
}

size_t Utf8BoundaryAtOrBefore(const std::string& text, size_t at) {
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}
