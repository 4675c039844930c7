#include "install_sandbox.h"

#include <shlwapi.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "atl/reg_key.h"
#include "install/manifest.h"
#include "tests/pe_craft.h"

namespace {

constexpr wchar_t SHELL_FOLDERS_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t LOCAL_APPDATA_VALUE[] = L"Local AppData";
constexpr wchar_t SETTINGS_KEY[] = L"SOFTWARE\\Vantolo";

std::optional<std::wstring> Environment(const wchar_t* name) {
  DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  value.resize(::GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

void SetExpandString(HKEY key, const wchar_t* name, DWORD type, const std::wstring& value) {
  ::RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void WriteUserString(const wchar_t* keyPath, const wchar_t* name, const std::optional<std::wstring>& value) {
  CRegKey key;
  if (!value) {
    if (key.Open(HKEY_CURRENT_USER, keyPath, KEY_WRITE) == ERROR_SUCCESS) ::RegDeleteValueW(key.Get(), name);
    return;
  }
  key.Create(HKEY_CURRENT_USER, keyPath);
  key.SetString(name, *value);
}

}  // namespace

std::optional<std::wstring> ReadUserString(const wchar_t* keyPath, const wchar_t* name) {
  CRegKey key;
  if (key.Open(HKEY_CURRENT_USER, keyPath, KEY_READ) != ERROR_SUCCESS) return std::nullopt;
  return key.QueryString(name, 32768);
}

void ClearRegistration() {
  WriteUserString(SETTINGS_KEY, L"CurrentVersion", std::nullopt);
  ::SHDeleteKeyW(HKEY_CURRENT_USER, CHROME_REGISTRATION_KEY);
  ::RegDeleteKeyW(HKEY_CURRENT_USER, CHROME_REGISTRATION_KEY);
}

InstallSandbox::InstallSandbox(const std::wstring& name) {
  CRegKey folders;
  folders.Create(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY);
  std::vector<wchar_t> buffer(32768);
  DWORD type = 0;
  DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (::RegQueryValueExW(folders.Get(), LOCAL_APPDATA_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &bytes) == ERROR_SUCCESS)
    shellFolder_ = SavedValue{type, std::wstring(buffer.data())};
  SetExpandString(folders.Get(), LOCAL_APPDATA_VALUE, REG_EXPAND_SZ, L"%LOCALAPPDATA%");

  environment_ = Environment(L"LOCALAPPDATA");
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  localAppData_ = std::wstring(temp) + L"vantolo-install-tests\\" + name;
  std::error_code ignored;
  std::filesystem::remove_all(localAppData_, ignored);
  std::filesystem::create_directories(localAppData_, ignored);
  ::SetEnvironmentVariableW(L"LOCALAPPDATA", localAppData_.c_str());

  currentVersion_ = ReadUserString(SETTINGS_KEY, L"CurrentVersion");
  registration_ = ReadUserString(CHROME_REGISTRATION_KEY, nullptr);
  ClearRegistration();
}

InstallSandbox::~InstallSandbox() {
  ClearRegistration();
  WriteUserString(SETTINGS_KEY, L"CurrentVersion", currentVersion_);
  if (registration_) WriteUserString(CHROME_REGISTRATION_KEY, nullptr, registration_);

  ::SetEnvironmentVariableW(L"LOCALAPPDATA", environment_ ? environment_->c_str() : nullptr);
  CRegKey folders;
  folders.Open(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, KEY_WRITE);
  if (shellFolder_) {
    SetExpandString(folders.Get(), LOCAL_APPDATA_VALUE, shellFolder_->type, shellFolder_->data);
  } else {
    ::RegDeleteValueW(folders.Get(), LOCAL_APPDATA_VALUE);
  }
  // Read-only files left by a test would stop the removal.
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(localAppData_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(localAppData_, ignored);
}

std::string ReadFileBytes(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::wstring RunningExecutable() {
  wchar_t path[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, length);
}

std::string SampleExecutable(const std::string& tag) { return PeCraft(sizeof(void*) == 8).Bytes() + tag; }

std::string Base64(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
    text += alphabet[(group >> 18) & 63];
    text += alphabet[(group >> 12) & 63];
    text += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
  }
  return text;
}
