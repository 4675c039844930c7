#pragma once
#include <string>

#include "install/host_version.h"

// This build's version; names its version folder and is the default version
// of an installation that names none. Windows shows it too, from the
// executable's version resource.
inline constexpr const char HOST_VERSION[] = HOST_VERSION_TEXT;

// weight(a) - weight(b), wrapping in 32 bits, where weight is
// ((p1*100 + p2)*100 + p3)*100 + p4. Only the sign is meaningful to callers.
// Parts that cannot be read count as 0.
int CompareVersions(const char* a, const char* b);

// True when the whole name is four runs of decimal digits joined by dots.
bool IsVersionFolderName(const std::wstring& name);
