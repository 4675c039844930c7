#pragma once
#include <string>

// The temporary file of a replace-by-move is made by GetTempFileName beside
// its destination: this prefix, one to four hex digits and ".tmp".
inline constexpr wchar_t REPLACE_TEMPORARY_PREFIX[] = L"van";

// Whether `name` is of that naming (in any letter case, as file names are).
// A crash between writing such a file and moving it leaves it behind.
bool IsReplaceTemporaryName(const std::wstring& name);
