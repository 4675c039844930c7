#include <windows.h>
#include <shlobj.h>

#include "atl/reg_key.h"
#include "config/user_settings_key.h"
#include "install/file_replace_win.h"
#include "install/install_paths.h"
#include "install/manifest.h"
#include "install/registration_backup.h"
#include "install/registration_snapshot.h"
#include "install/self_updater.h"

namespace {

constexpr wchar_t CURRENT_VERSION[] = L"CurrentVersion";
constexpr size_t MAX_SAVED_BYTES = 4u << 20;
constexpr DWORD MAX_VALUE_BYTES = 1u << 16;

bool IsGone(LONG error) { return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND; }

// False when the value exists but cannot be read; `value` is then untouched.
bool ReadValue(const wchar_t* keyPath, const wchar_t* name, std::optional<SavedRegistryValue>& value) {
  CRegKey key;
  LONG error = key.Open(HKEY_CURRENT_USER, keyPath, KEY_READ);
  if (error == ERROR_FILE_NOT_FOUND) {
    value.reset();
    return true;
  }
  if (error != ERROR_SUCCESS) return false;
  std::string bytes(MAX_VALUE_BYTES, '\0');
  DWORD type = 0;
  DWORD size = MAX_VALUE_BYTES;
  error = ::RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
  if (error == ERROR_FILE_NOT_FOUND) {
    value.reset();
    return true;
  }
  if (error != ERROR_SUCCESS) return false;
  bytes.resize(size);
  value = SavedRegistryValue{type, std::move(bytes)};
  return true;
}

// Puts a value back as saved, or deletes it when it did not exist; a key
// left empty by that goes too when `dropEmptyKey`.
bool WriteValue(const wchar_t* keyPath, const wchar_t* name, const std::optional<SavedRegistryValue>& value,
                bool dropEmptyKey) {
  CRegKey key;
  if (value) {
    if (key.Create(HKEY_CURRENT_USER, keyPath, KEY_WRITE) != ERROR_SUCCESS) return false;
    return ::RegSetValueExW(key.Get(), name, 0, value->type, reinterpret_cast<const BYTE*>(value->bytes.data()),
                            static_cast<DWORD>(value->bytes.size())) == ERROR_SUCCESS;
  }
  LONG error = key.Open(HKEY_CURRENT_USER, keyPath, KEY_READ | KEY_WRITE);
  if (error == ERROR_FILE_NOT_FOUND) return true;
  if (error != ERROR_SUCCESS || !IsGone(::RegDeleteValueW(key.Get(), name))) return false;
  DWORD subkeys = 0;
  DWORD values = 0;
  if (dropEmptyKey &&
      ::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
      subkeys == 0 && values == 0) {
    key.Close();
    ::RegDeleteKeyW(HKEY_CURRENT_USER, keyPath);
  }
  return true;
}

std::wstring SavedPath(const SelfUpdater& updater) {
  return updater.installFolder + L"\\" + SAVED_REGISTRATION_FILE_NAME;
}

}  // namespace

bool SaveRegistration() {
  SelfUpdater updater;
  if (updater.installFolder.empty()) return false;
  RegistrationSnapshot snapshot;
  if (IsExistingFile(updater.manifestPath)) {
    snapshot.manifest = ReadWholeFile(updater.manifestPath, MAX_MANIFEST_BYTES);
    if (!snapshot.manifest) return false;
  }
  if (!ReadValue(CHROME_REGISTRATION_KEY, nullptr, snapshot.chromeRegistration)) return false;
  if (!ReadValue(USER_SETTINGS_KEY, CURRENT_VERSION, snapshot.currentVersion)) return false;
  ::SHCreateDirectoryExW(nullptr, updater.installFolder.c_str(), nullptr);
  return SUCCEEDED(ReplaceFileContents(SavedPath(updater), EncodeRegistrationSnapshot(snapshot)));
}

bool RestoreRegistration() {
  SelfUpdater updater;
  if (updater.installFolder.empty()) return false;
  std::optional<std::string> saved = ReadWholeFile(SavedPath(updater), MAX_SAVED_BYTES);
  if (!saved) return false;
  std::optional<RegistrationSnapshot> snapshot = DecodeRegistrationSnapshot(*saved);
  if (!snapshot) return false;
  // A registration that did not exist goes first and one that did comes back
  // last, so that Chrome never finds one naming a manifest not yet in place.
  bool restored = true;
  if (!snapshot->chromeRegistration) restored = WriteValue(CHROME_REGISTRATION_KEY, nullptr, std::nullopt, true);
  if (snapshot->manifest) {
    std::optional<std::string> held = ReadWholeFile(updater.manifestPath, MAX_MANIFEST_BYTES);
    if (held != snapshot->manifest)
      restored = SUCCEEDED(ReplaceFileContents(updater.manifestPath, *snapshot->manifest)) && restored;
  } else if (!::DeleteFileW(updater.manifestPath.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND &&
             ::GetLastError() != ERROR_PATH_NOT_FOUND) {
    restored = false;
  }
  // The host's key goes when nothing is left in it, as the removal does: a
  // first installation's rollback leaves no empty key behind.
  restored = WriteValue(USER_SETTINGS_KEY, CURRENT_VERSION, snapshot->currentVersion, true) && restored;
  if (snapshot->chromeRegistration)
    restored = WriteValue(CHROME_REGISTRATION_KEY, nullptr, snapshot->chromeRegistration, true) && restored;
  // Kept when anything failed, so that a second restore can finish it.
  if (restored) ::DeleteFileW(SavedPath(updater).c_str());
  return restored;
}

bool DiscardSavedRegistration() {
  SelfUpdater updater;
  if (updater.installFolder.empty()) return false;
  std::wstring path = SavedPath(updater);
  if (::DeleteFileW(path.c_str())) return true;
  DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
