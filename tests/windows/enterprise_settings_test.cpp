#include "commands/enterprise_settings.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "atl/reg_key.h"

namespace {

constexpr wchar_t POLICY_KEY[] = L"SOFTWARE\\Policies\\Vantolo\\Vantolo";
constexpr char NEEDS_ADMINISTRATOR[] =
    "needs an administrator's rights: writes HKLM\\SOFTWARE\\Policies\\Vantolo\\Vantolo";

// Only an administrator can write the machine's policy key. Without that
// right the cases that write it skip, and when the machine holds a policy
// already every case does: its value would hide the user's, and it is not
// the test's to delete.
class EnterpriseSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CRegKey policies;
    machineWritable_ = policies.Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies", KEY_CREATE_SUB_KEY) == ERROR_SUCCESS;
    CRegKey machinePolicy;
    if (!machineWritable_ && machinePolicy.Open(HKEY_LOCAL_MACHINE, POLICY_KEY, KEY_READ) == ERROR_SUCCESS)
      GTEST_SKIP() << NEEDS_ADMINISTRATOR << ", which holds a policy of this machine";
    cleared_ = true;
    Clear();
  }
  void TearDown() override {
    if (cleared_) Clear();
  }
  static void Clear() {
    ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, POLICY_KEY);
    ::SHDeleteKeyW(HKEY_CURRENT_USER, POLICY_KEY);
  }
  // Stores the bytes as given: no terminating NUL is added.
  static void Store(HKEY root, DWORD type, const void* data, DWORD bytes) {
    CRegKey key;
    ASSERT_EQ(key.Create(root, POLICY_KEY), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(key.Get(), L"EnterpriseSettings", 0, type, static_cast<const BYTE*>(data), bytes),
              ERROR_SUCCESS);
  }
  static void StoreText(HKEY root, const std::wstring& text, DWORD type = REG_SZ) {
    Store(root, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }

  bool machineWritable_ = false;
  bool cleared_ = false;
};

TEST_F(EnterpriseSettingsTest, NothingStoredGivesEmptyText) { EXPECT_EQ(ReadEnterpriseSettings(), ""); }

TEST_F(EnterpriseSettingsTest, MachineValueWinsOverUserValue) {
  if (!machineWritable_) GTEST_SKIP() << NEEDS_ADMINISTRATOR;
  StoreText(HKEY_CURRENT_USER, L"user");
  EXPECT_EQ(ReadEnterpriseSettings(), "user");
  StoreText(HKEY_LOCAL_MACHINE, L"{\"machine\":true}");
  EXPECT_EQ(ReadEnterpriseSettings(), "{\"machine\":true}");
}

TEST_F(EnterpriseSettingsTest, MachineKeyWithoutTheValueHidesTheUserValue) {
  if (!machineWritable_) GTEST_SKIP() << NEEDS_ADMINISTRATOR;
  StoreText(HKEY_CURRENT_USER, L"user");
  CRegKey key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, POLICY_KEY), ERROR_SUCCESS);
  EXPECT_EQ(ReadEnterpriseSettings(), "");
}

TEST_F(EnterpriseSettingsTest, SizeLimitCountsTheTerminatingNul) {
  StoreText(HKEY_CURRENT_USER, std::wstring(63999, L'a'));
  EXPECT_EQ(ReadEnterpriseSettings().size(), 63999u);
  StoreText(HKEY_CURRENT_USER, std::wstring(64000, L'a'));
  EXPECT_EQ(ReadEnterpriseSettings(), "");
}

// A string stored without its NUL cannot be shown here: Wine's registry hands
// it back terminated.
TEST_F(EnterpriseSettingsTest, OnlyWholeNulTerminatedStringsAreRead) {
  const wchar_t multi[] = L"one\0two\0";
  const DWORD number = 7;
  struct Case {
    const char* what;
    DWORD type;
    const void* data;
    DWORD bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"multi-string", REG_MULTI_SZ, multi, sizeof multi, ""},
      {"dword", REG_DWORD, &number, sizeof number, ""},
      {"binary", REG_BINARY, L"x", 4, ""},
      {"odd byte count", REG_SZ, L"ab", 5, ""},
      {"empty", REG_SZ, L"", 2, ""},
      {"expand string, not expanded", REG_EXPAND_SZ, L"%TEMP%", 14, "%TEMP%"},
      {"text up to the first NUL", REG_SZ, L"ab\0cd", 12, "ab"},
  };
  for (const Case& c : cases) {
    Store(HKEY_CURRENT_USER, c.type, c.data, c.bytes);
    EXPECT_EQ(ReadEnterpriseSettings(), c.expected) << c.what;
  }
}

TEST_F(EnterpriseSettingsTest, NonAsciiTextIsConvertedToUtf8) {
  if (!machineWritable_) GTEST_SKIP() << NEEDS_ADMINISTRATOR;
  StoreText(HKEY_LOCAL_MACHINE, L"Stra\u00DFe \u65E5\u672C \U0001F389");
  EXPECT_EQ(ReadEnterpriseSettings(), "Stra\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\x89");
}

}  // namespace
