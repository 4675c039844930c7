#pragma once
#include <string>

// This build's version; names its version folder and is the default version
// of an installation that names none.
inline constexpr const char HOST_VERSION[] = "7.7.2.1";

// weight(a) - weight(b), wrapping in 32 bits, where weight is
// ((p1*100 + p2)*100 + p3)*100 + p4. Only the sign is meaningful to callers.
// Parts that cannot be read count as 0.
int CompareVersions(const char* a, const char* b);

// True when the whole name is four runs of decimal digits joined by dots.
bool IsVersionFolderName(const std::wstring& name);
