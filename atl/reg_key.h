#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "atl/unique_resource.h"

struct RegKeyTraits {
  using Type = HKEY;
  static HKEY Invalid() { return nullptr; }
  static bool IsValid(HKEY key) { return key != nullptr; }
  static void Close(HKEY key) { ::RegCloseKey(key); }
};

// Owns an open registry key.
class CRegKey : public CUniqueResource<RegKeyTraits> {
 public:
  // Opens an existing key; never creates one.
  LONG Open(HKEY parent, const wchar_t* path, REGSAM access) {
    return ::RegOpenKeyExW(parent, path, 0, access, Receive());
  }
  // Opens the key, creating it (and its parents) when missing.
  LONG Create(HKEY parent, const wchar_t* path, REGSAM access = KEY_READ | KEY_WRITE) {
    return ::RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, Receive(), nullptr);
  }

  // The value when it is a REG_DWORD of exactly four bytes.
  std::optional<DWORD> QueryDword(const wchar_t* name) const {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (::RegQueryValueExW(Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
      return std::nullopt;
    if (type != REG_DWORD || size != sizeof value) return std::nullopt;
    return value;
  }
  // The value when it is a REG_SZ or REG_EXPAND_SZ that fits in `maxUnits`
  // UTF-16 units including its terminating NUL, and ends with that NUL.
  std::optional<std::wstring> QueryString(const wchar_t* name, DWORD maxUnits) const {
    std::wstring buffer(maxUnits, L'\0');
    DWORD type = 0;
    DWORD bytes = maxUnits * sizeof(wchar_t);
    if (::RegQueryValueExW(Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS)
      return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    if (bytes == 0 || bytes % sizeof(wchar_t) != 0) return std::nullopt;
    DWORD units = bytes / sizeof(wchar_t);
    if (buffer[units - 1] != L'\0') return std::nullopt;
    return std::wstring(buffer.c_str());
  }
  LONG SetDword(const wchar_t* name, DWORD value) {
    return ::RegSetValueExW(Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  LONG SetString(const wchar_t* name, const std::wstring& value) {
    return ::RegSetValueExW(Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
};
