#pragma once
#include <string>

// What the removal of the installation deletes: only files of the host's own
// naming, so that whatever else someone put in these folders stays (and
// keeps its folder).

// In the install folder: the manifest, the crash dump, a saved registration
// that an interrupted package installation left, replace temporaries.
bool IsHostFileInInstallFolder(const std::wstring& name);
// In a version folder: the executable (named with the host's letter case,
// as the removal of old versions takes it) and replace temporaries.
bool IsHostFileInVersionFolder(const std::wstring& name);
