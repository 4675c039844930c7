#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

// Replacing a file so that a failure part way leaves the previous file whole:
// the new content goes to a temporary file beside it, which is then moved
// over the old one. On failure the temporary file is removed and the result
// is the Win32 error as an HRESULT. A read-only destination is not replaced.

// `write` fills the open temporary file; false means it failed.
HRESULT ReplaceFileContents(const std::wstring& path, const std::function<bool(HANDLE file)>& write);
HRESULT ReplaceFileContents(const std::wstring& path, const std::string& bytes);

// The whole content of a file, or nothing when it cannot be read or is
// larger than `maxBytes`.
std::optional<std::string> ReadWholeFile(const std::wstring& path, size_t maxBytes);

bool IsExistingFile(const std::wstring& path);
bool IsExistingFolder(const std::wstring& path);
