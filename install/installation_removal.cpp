#include "install/installation_removal.h"

#include "atl/ascii_case.h"
#include "install/install_paths.h"
#include "install/replace_temporary.h"

bool IsHostFileInInstallFolder(const std::wstring& name) {
  return EqualsIgnoringAsciiCase(name, MANIFEST_FILE_NAME) || EqualsIgnoringAsciiCase(name, CRASH_DUMP_FILE_NAME) ||
         EqualsIgnoringAsciiCase(name, SAVED_REGISTRATION_FILE_NAME) ||
         IsReplaceTemporaryName(name);
}

bool IsHostFileInVersionFolder(const std::wstring& name) {
  return name == EXE_FILE_NAME || IsReplaceTemporaryName(name);
}
