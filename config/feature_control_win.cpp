#include "config/feature_control.h"

#include <windows.h>

#include "atl/reg_key.h"

void WriteFeatureControls() {
  CRegKey root;
  if (root.Open(HKEY_CURRENT_USER, FEATURE_CONTROL_ROOT, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) return;
  for (const wchar_t* name : FEATURE_CONTROL_KEYS) {
    // One feature that cannot be written does not keep the others back.
    CRegKey feature;
    if (feature.Create(root.Get(), name, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) continue;
    feature.SetDword(FEATURE_VALUE_NAME, 1);
  }
}

int32_t SetEmulationMode(int32_t mode) {
  CRegKey emulation;
  if (emulation.Open(HKEY_CURRENT_USER, BROWSER_EMULATION_KEY, KEY_WRITE) != ERROR_SUCCESS) return E_FAIL;
  // A negative mode is stored as its two's-complement pattern.
  if (emulation.SetDword(FEATURE_VALUE_NAME, static_cast<DWORD>(mode)) != ERROR_SUCCESS) return E_FAIL;
  return S_OK;
}
