#pragma once
#include <windows.h>

#include <functional>
#include <string>

// Replacing a file so that a failure part way leaves the previous file whole:
// the new content goes to a temporary file beside it, which is then moved
// over the old one. On failure the temporary file is removed and the result
// is the Win32 error as an HRESULT. A read-only destination is not replaced.

// `write` fills the open temporary file; false means it failed.
HRESULT ReplaceFileContents(const std::wstring& path, const std::function<bool(HANDLE file)>& write);
HRESULT ReplaceFileContents(const std::wstring& path, const std::string& bytes);
HRESULT ReplaceFileWithCopy(const std::wstring& path, const std::wstring& source);

// The thread's last Win32 error as a failure HRESULT; E_FAIL when there is none.
HRESULT LastErrorResult();
HRESULT ErrorResult(DWORD error);

bool IsExistingFile(const std::wstring& path);
// Whether two paths name the same file as the file system compares names:
// unit by unit, ignoring case, with no linguistic rules.
bool IsSamePath(const std::wstring& a, const std::wstring& b);
bool IsExistingFolder(const std::wstring& path);
