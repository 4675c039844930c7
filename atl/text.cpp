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

Utf8Step ReadUtf8At(const std::string& text, size_t at) {
  uint8_t lead = static_cast<uint8_t>(text[at]);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return {REPLACEMENT, 1, false};
  char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
  size_t taken = 1;
  for (; taken < length; ++taken) {
    uint8_t next = static_cast<uint8_t>(text[at + taken]);
    if ((next & 0xC0) != 0x80) break;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  static const char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
  bool wellFormed = taken == length && codePoint >= SMALLEST[length] && codePoint <= 0x10FFFF &&
                    (codePoint < 0xD800 || codePoint > 0xDFFF);
  // A broken sequence takes the bytes that belonged to it.
  return wellFormed ? Utf8Step{codePoint, length, true} : Utf8Step{REPLACEMENT, taken, false};
}

std::wstring WidenUtf8(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    Utf8Step step = ReadUtf8At(text, i);
    Append(out, step.codePoint);
    i += step.length;
  }
  return out;
}

std::string NarrowToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<uint32_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[++i]) - 0xDC00);
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      c = REPLACEMENT;
    }
    AppendUtf8(out, c);
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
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
