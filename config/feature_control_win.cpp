/*
 * Writes and removes the host's Internet Explorer feature-control values under the current user.
 * WriteFeatureControls and SetEmulationMode only open parent keys that already exist.
 * RemoveFeatureControls deletes the host's value from the emulation key and from each feature key,
 * counting a missing key or value as already removed.
 */
#include "config/feature_control.h"

#include <windows.h>

#include <string>

#include "atl/reg_key.h"

void WriteFeatureControls() {
  CRegKey root;
  if (root.Open(HKEY_CURRENT_USER, FEATURE_CONTROL_ROOT, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) return;
  for (const wchar_t* name : FEATURE_CONTROL_KEYS) {
    // One feature that cannot be written does not keep the others back.
    CRegKey feature;
    // Create opens the feature key under the opened root, making it when it is missing.
    if (feature.Create(root.Get(), name, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) continue;
    feature.SetDword(FEATURE_VALUE_NAME, 1);
  }
}

int32_t SetEmulationMode(int32_t mode) {
  CRegKey emulation;
  // Only write access is asked for; a missing key gives E_FAIL and is not created.
  if (emulation.Open(HKEY_CURRENT_USER, BROWSER_EMULATION_KEY, KEY_WRITE) != ERROR_SUCCESS) return E_FAIL;
  // A negative mode is stored as its two's-complement pattern.
  if (emulation.SetDword(FEATURE_VALUE_NAME, static_cast<DWORD>(mode)) != ERROR_SUCCESS) return E_FAIL;
  return S_OK;
}

namespace {

bool RemoveFeatureValue(const wchar_t* keyPath) {
  CRegKey feature;
  LONG error = feature.Open(HKEY_CURRENT_USER, keyPath, KEY_SET_VALUE);
  // No key means no value to remove.
  if (error == ERROR_FILE_NOT_FOUND) return true;
  if (error != ERROR_SUCCESS) return false;
  error = ::RegDeleteValueW(feature.Get(), FEATURE_VALUE_NAME);
  return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND;
}

}  // namespace

bool RemoveFeatureControls() {
  bool removed = RemoveFeatureValue(BROWSER_EMULATION_KEY);
  for (const wchar_t* name : FEATURE_CONTROL_KEYS) {
    std::wstring path = std::wstring(FEATURE_CONTROL_ROOT) + L"\\" + name;
    // The call comes first, so every key is tried even after an earlier failure; with `removed &&`
    // first, a false would skip the rest.
    removed = RemoveFeatureValue(path.c_str()) && removed;
  }
  return removed;
}
