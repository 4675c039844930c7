#include "registry_entry_win.h"

#include <windows.h>

#include <vector>

#include "atl/reg_key.h"

namespace {

HKEY RootKey(const std::wstring& root) { return root == L"HKLM" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

REGSAM ViewFlag(int view) {
  if (view == 32) return KEY_WOW64_32KEY;
  if (view == 64) return KEY_WOW64_64KEY;
  return 0;
}

std::wstring Describe(LONG status) {
  wchar_t* text = nullptr;
  ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = L"error " + std::to_wstring(status);
  if (text) {
    message += L": ";
    message += text;
    ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
  }
  return message;
}

bool Failed(LONG status, const std::wstring& what, std::wstring& error) {
  error = what + L": " + Describe(status);
  return false;
}

std::wstring Below(const std::wstring& path, const std::wstring& sub) {
  if (path.empty()) return sub;
  return sub.empty() ? path : path + L"\\" + sub;
}

// The key's values and, depth first, those of every subkey.
bool ReadKey(HKEY key, const std::wstring& path, REGSAM view, std::vector<SavedKey>& keys, std::wstring& error) {
  DWORD subkeys = 0, longestSubkey = 0, values = 0, longestName = 0, longestData = 0;
  LONG status = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values,
                                   &longestName, &longestData, nullptr, nullptr);
  if (status != ERROR_SUCCESS) return Failed(status, L"reading " + path, error);
  SavedKey saved{path, {}};
  std::vector<wchar_t> name(longestName + 2);
  std::vector<BYTE> data(longestData + 2);
  for (DWORD i = 0; i < values; ++i) {
    DWORD nameUnits = static_cast<DWORD>(name.size());
    DWORD bytes = static_cast<DWORD>(data.size());
    DWORD type = 0;
    status = ::RegEnumValueW(key, i, name.data(), &nameUnits, nullptr, &type, data.data(), &bytes);
    if (status != ERROR_SUCCESS) return Failed(status, L"reading the values of " + path, error);
    saved.values.push_back(SavedValue{std::wstring(name.data(), nameUnits), type,
                                      std::string(reinterpret_cast<const char*>(data.data()), bytes)});
  }
  keys.push_back(std::move(saved));
  std::vector<wchar_t> subName(longestSubkey + 2);
  std::vector<std::wstring> names;
  for (DWORD i = 0; i < subkeys; ++i) {
    DWORD units = static_cast<DWORD>(subName.size());
    status = ::RegEnumKeyExW(key, i, subName.data(), &units, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return Failed(status, L"reading the subkeys of " + path, error);
    names.emplace_back(subName.data(), units);
  }
  for (const std::wstring& sub : names) {
    CRegKey child;
    status = child.Open(key, sub.c_str(), KEY_READ | view);
    if (status != ERROR_SUCCESS) return Failed(status, L"opening " + Below(path, sub), error);
    if (!ReadKey(child.Get(), Below(path, sub), view, keys, error)) return false;
  }
  return true;
}

// Deletes the key and everything below it; a missing key is no error.
LONG DeleteTree(HKEY parent, const std::wstring& path, REGSAM view) {
  {
    CRegKey key;
    LONG status = key.Open(parent, path.c_str(), KEY_READ | view);
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    for (;;) {
      wchar_t name[256];
      DWORD units = 256;
      status = ::RegEnumKeyExW(key.Get(), 0, name, &units, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS) break;
      if (status != ERROR_SUCCESS) return status;
      status = DeleteTree(parent, path + L"\\" + std::wstring(name, units), view);
      if (status != ERROR_SUCCESS) return status;
    }
  }
  const LONG status = ::RegDeleteKeyExW(parent, path.c_str(), view, 0);
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

bool ReadRegistryEntry(SavedEntry& entry, std::wstring& error) {
  entry.keys.clear();
  entry.value = SavedValue{};
  CRegKey key;
  LONG status = key.Open(RootKey(entry.root), entry.path.c_str(), KEY_READ | ViewFlag(entry.view));
  if (status == ERROR_FILE_NOT_FOUND) {
    entry.present = false;
    return true;
  }
  if (status != ERROR_SUCCESS) return Failed(status, L"opening " + entry.Describe(), error);
  if (entry.kind == EntryKind::Tree) {
    entry.present = true;
    if (!ReadKey(key.Get(), L"", ViewFlag(entry.view), entry.keys, error)) return false;
    Normalize(entry);
    return true;
  }
  DWORD type = 0, bytes = 0;
  status = ::RegQueryValueExW(key.Get(), entry.valueName.c_str(), nullptr, &type, nullptr, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) {
    entry.present = false;
    return true;
  }
  std::vector<BYTE> data(bytes + 2);
  bytes = static_cast<DWORD>(data.size());
  if (status == ERROR_SUCCESS)
    status = ::RegQueryValueExW(key.Get(), entry.valueName.c_str(), nullptr, &type, data.data(), &bytes);
  if (status != ERROR_SUCCESS) return Failed(status, L"reading " + entry.Describe(), error);
  entry.present = true;
  entry.value = SavedValue{entry.valueName, type, std::string(reinterpret_cast<const char*>(data.data()), bytes)};
  return true;
}

bool WriteRegistryEntry(const SavedEntry& saved, std::wstring& error) {
  const HKEY root = RootKey(saved.root);
  const REGSAM view = ViewFlag(saved.view);
  if (saved.kind == EntryKind::Value) {
    CRegKey key;
    if (!saved.present) {
      LONG status = key.Open(root, saved.path.c_str(), KEY_SET_VALUE | view);
      if (status == ERROR_FILE_NOT_FOUND) return true;
      if (status == ERROR_SUCCESS) status = ::RegDeleteValueW(key.Get(), saved.valueName.c_str());
      return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ||
             Failed(status, L"deleting " + saved.Describe(), error);
    }
    LONG status = key.Create(root, saved.path.c_str(), KEY_SET_VALUE | view);
    if (status == ERROR_SUCCESS)
      status = ::RegSetValueExW(key.Get(), saved.valueName.c_str(), 0, saved.value.type,
                                reinterpret_cast<const BYTE*>(saved.value.data.data()),
                                static_cast<DWORD>(saved.value.data.size()));
    return status == ERROR_SUCCESS || Failed(status, L"writing " + saved.Describe(), error);
  }
  LONG status = DeleteTree(root, saved.path, view);
  if (status != ERROR_SUCCESS) return Failed(status, L"deleting " + saved.Describe(), error);
  if (!saved.present) return true;
  for (const SavedKey& savedKey : saved.keys) {
    const std::wstring path = Below(saved.path, savedKey.path);
    CRegKey key;
    status = key.Create(root, path.c_str(), KEY_SET_VALUE | view);
    if (status != ERROR_SUCCESS) return Failed(status, L"creating " + saved.root + L"\\" + path, error);
    for (const SavedValue& value : savedKey.values) {
      status = ::RegSetValueExW(key.Get(), value.name.c_str(), 0, value.type,
                                reinterpret_cast<const BYTE*>(value.data.data()), static_cast<DWORD>(value.data.size()));
      if (status != ERROR_SUCCESS)
        return Failed(status, L"writing \"" + value.name + L"\" of " + saved.root + L"\\" + path, error);
    }
  }
  return true;
}
