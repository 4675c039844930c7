#pragma once
#include <string>

// Where the per-user installation lives, computed from the user's local
// application data folder.

inline constexpr wchar_t EXE_FILE_NAME[] = L"vantolohelper.exe";
inline constexpr wchar_t MANIFEST_FILE_NAME[] = L"vantolo_nm_manifest.json";
inline constexpr wchar_t CRASH_DUMP_FILE_NAME[] = L"lastcrash.dmp";
// The registration as it stood before a package's installation (see
// registration_backup.h); gone once that installation ends.
inline constexpr wchar_t SAVED_REGISTRATION_FILE_NAME[] = L"registration.saved";

// The folder with one trailing backslash removed, + "\Vantolo".
std::wstring InstallFolderFor(std::wstring localAppData);
std::wstring ManifestPathFor(const std::wstring& installFolder);
std::wstring VersionFolderFor(const std::wstring& installFolder, const std::wstring& version);
std::wstring ExePathFor(const std::wstring& installFolder, const std::wstring& version);
// "lastcrash.dmp" in the install folder.
std::wstring CrashDumpPathFor(const std::wstring& localAppData);
