#include "install/install_paths.h"

#include "atl/text.h"

std::wstring InstallFolderFor(std::wstring localAppData) {
  StripTrailingBackslash(localAppData);
  return localAppData + L"\\Vantolo";
}

std::wstring ManifestPathFor(const std::wstring& installFolder) {
  return installFolder + L"\\" + MANIFEST_FILE_NAME;
}

std::wstring VersionFolderFor(const std::wstring& installFolder, const std::wstring& version) {
  return installFolder + L"\\" + version;
}

std::wstring ExePathFor(const std::wstring& installFolder, const std::wstring& version) {
  return VersionFolderFor(installFolder, version) + L"\\" + EXE_FILE_NAME;
}

std::wstring CrashDumpPathFor(const std::wstring& localAppData) {
  return InstallFolderFor(localAppData) + L"\\" + CRASH_DUMP_FILE_NAME;
}
