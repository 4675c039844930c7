#pragma once
#include <string>

// Replaces every non-overlapping occurrence of `pattern` (never empty), left
// to right; inserted text is not scanned again.
void ReplaceAll(std::wstring& target, const std::wstring& pattern, const std::wstring& replacement);

// Removes one trailing backslash, if there is one.
void StripTrailingBackslash(std::wstring& path);
