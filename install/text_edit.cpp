#include "install/text_edit.h"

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
