#include "notifications/zoom_settings_win.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <optional>
#include <string>

#include "atl/reg_key.h"

namespace {

const wchar_t BROWSER_KEY[] = L"Software\\Microsoft\\Internet Explorer";
const wchar_t SETTINGS_KEY[] = L"SOFTWARE\\Vantolo";

// Keeps the prefix's browser version values and the stored zoom as they were.
// The version values are the machine's: writing them needs an administrator.
class ZoomSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machineWritable_ = browser_.Create(HKEY_LOCAL_MACHINE, BROWSER_KEY) == ERROR_SUCCESS;
    if (machineWritable_) {
      savedSvcVersion_ = browser_.QueryString(L"svcVersion", 260);
      savedVersion_ = browser_.QueryString(L"Version", 260);
    }
    ::SHDeleteValueW(HKEY_CURRENT_USER, SETTINGS_KEY, L"ZoomFactor");
  }
  void TearDown() override {
    if (machineWritable_) {
      Restore(L"svcVersion", savedSvcVersion_);
      Restore(L"Version", savedVersion_);
    }
    ::SHDeleteValueW(HKEY_CURRENT_USER, SETTINGS_KEY, L"ZoomFactor");
    OverrideNeedsHostZoomForTesting(std::nullopt);
  }
  void Restore(const wchar_t* name, const std::optional<std::wstring>& value) {
    if (value)
      browser_.SetString(name, *value);
    else
      ::RegDeleteValueW(browser_.Get(), name);
  }
  bool DecidedAnew() {
    OverrideNeedsHostZoomForTesting(std::nullopt);
    return NeedsHostZoom();
  }

  CRegKey browser_;
  bool machineWritable_ = false;
  std::optional<std::wstring> savedSvcVersion_, savedVersion_;
};

TEST_F(ZoomSettingsTest, BrowserVersionDecidesOncePerProcess) {
  if (!machineWritable_)
    GTEST_SKIP() << "needs an administrator's rights: writes the browser version under "
                    "HKLM\\Software\\Microsoft\\Internet Explorer";
  browser_.SetString(L"svcVersion", L"11.0.9600.16428");
  browser_.SetString(L"Version", L"7.0.6000.16386");
  EXPECT_FALSE(DecidedAnew());  // "svcVersion" comes first

  ::RegDeleteValueW(browser_.Get(), L"svcVersion");
  EXPECT_TRUE(DecidedAnew());
  browser_.SetString(L"Version", L"11.0");
  EXPECT_TRUE(NeedsHostZoom()) << "kept for the life of the process";

  // An empty "svcVersion" (no bytes at all) is read as the empty text, whose
  // missing digits give 0; "Version" is not consulted.
  ::RegSetValueExW(browser_.Get(), L"svcVersion", 0, REG_SZ, nullptr, 0);
  EXPECT_TRUE(DecidedAnew());

  DWORD notText = 7;
  ::RegSetValueExW(browser_.Get(), L"svcVersion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&notText), sizeof notText);
  ::RegDeleteValueW(browser_.Get(), L"Version");
  EXPECT_FALSE(DecidedAnew()) << "no readable version: no host zoom";
}

TEST_F(ZoomSettingsTest, StoredZoomDefaultsTo100) {
  EXPECT_EQ(ReadZoomFactor(), 100u);
  StoreZoomFactor(125);
  EXPECT_EQ(ReadZoomFactor(), 125u);
  CRegKey settings;
  ASSERT_EQ(settings.Open(HKEY_CURRENT_USER, SETTINGS_KEY, KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(settings.QueryDword(L"ZoomFactor"), 125u);

  const wchar_t tooLong[] = L"a long text value";
  CRegKey writable;
  ASSERT_EQ(writable.Open(HKEY_CURRENT_USER, SETTINGS_KEY, KEY_WRITE), ERROR_SUCCESS);
  ::RegSetValueExW(writable.Get(), L"ZoomFactor", 0, REG_SZ, reinterpret_cast<const BYTE*>(tooLong), sizeof tooLong);
  EXPECT_EQ(ReadZoomFactor(), 100u) << "a value that does not fit reads as the default";
}

}  // namespace
