/*
 * Tests ApplyDepPolicyWith by giving it a DepFunctions set of recording functions, so each case
 * can check the order of platform calls and the flags passed to SetProcessDEPPolicy. The recorders
 * share one global Platform, which SetUp and each loop reset before use. The cases cover the
 * system policies opt-in (2), opt-out (3) and always-on (1), a permanent process state, and a
 * table with one function pointer missing.
 */
#include "host/dep_policy_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// What the recording platform functions report and what they were given.
struct Platform {
  int systemPolicy = 3;
  BOOL permanent = FALSE;
  std::vector<std::string> calls;
  std::vector<DWORD> setFlags;
  HANDLE queriedProcess = nullptr;
  // A zero in either field can only mean the code under test cleared its outputs before the query,
  // because the recorder copies in whatever it is handed.
  DWORD flagsOnEntry = 0xFFFF;
  BOOL permanentOnEntry = 0xFFFF;
};
Platform platform;

int WINAPI RecordGetSystemDepPolicy() {
  platform.calls.push_back("GetSystemDEPPolicy");
  return platform.systemPolicy;
}
// Saves what the outputs held on entry, then reports DEP as enabled (flag 1) and as permanent or
// not, according to the Platform setting.
BOOL WINAPI RecordGetProcessDepPolicy(HANDLE process, DWORD* flags, BOOL* permanent) {
  platform.calls.push_back("GetProcessDEPPolicy");
  platform.queriedProcess = process;
  platform.flagsOnEntry = *flags;
  platform.permanentOnEntry = *permanent;
  *flags = 1;
  *permanent = platform.permanent;
  return TRUE;
}
BOOL WINAPI RecordSetProcessDepPolicy(DWORD flags) {
  platform.calls.push_back("SetProcessDEPPolicy");
  platform.setFlags.push_back(flags);
  return TRUE;
}
void RecordInstallThunkHandler() { platform.calls.push_back("InstallThunkHandler"); }

DepFunctions Recorders() {
  DepFunctions functions;
  functions.getProcessDepPolicy = RecordGetProcessDepPolicy;
  functions.getSystemDepPolicy = RecordGetSystemDepPolicy;
  functions.setProcessDepPolicy = RecordSetProcessDepPolicy;
  functions.installThunkHandler = RecordInstallThunkHandler;
  return functions;
}

class DepPolicyTest : public ::testing::Test {
 protected:
  void SetUp() override { platform = Platform(); }
};

TEST_F(DepPolicyTest, SetsTheProcessPolicyWhereTheStateCanChange) {
  struct Case {
    const char* what;
    int systemPolicy;
    bool enableDep;
    bool enableAtlDep;
    DWORD flags;
  };
  // Flag 1 is PROCESS_DEP_ENABLE, and 3 also sets PROCESS_DEP_DISABLE_ATL_THUNK_EMULATION (2). The
  // ATL option only counts while DEP is on, so "both off" also yields 0.
  const Case cases[] = {
      {"both options absent, opt-in", 2, true, true, 1},
      {"both options absent, opt-out", 3, true, true, 1},
      {"DEP off, ATL option absent", 3, false, true, 0},
      {"DEP on, ATL thunks off", 2, true, false, 3},
      {"both off", 3, false, false, 0},
  };
  for (const Case& c : cases) {
    platform = Platform();
    platform.systemPolicy = c.systemPolicy;
    ApplyDepPolicyWith(Recorders(), c.enableDep, c.enableAtlDep);
    EXPECT_EQ(platform.setFlags, std::vector<DWORD>{c.flags}) << c.what;
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"GetSystemDEPPolicy", "GetProcessDEPPolicy",
                                                          "SetProcessDEPPolicy"}))
        << c.what;
  }
}

TEST_F(DepPolicyTest, QueriesTheCurrentProcessWithZeroedOutputs) {
  ApplyDepPolicyWith(Recorders(), true, true);
  EXPECT_EQ(platform.queriedProcess, ::GetCurrentProcess());
  EXPECT_EQ(platform.flagsOnEntry, 0u);
  EXPECT_EQ(platform.permanentOnEntry, FALSE);
}

// Under system policy 1 (always on), only the thunk handler is installed, and SetProcessDEPPolicy
// is never called.
TEST_F(DepPolicyTest, AlwaysOnSystemKeepsThunksWorkingWithTheHandler) {
  platform.systemPolicy = 1;
  ApplyDepPolicyWith(Recorders(), true, true);
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{"GetSystemDEPPolicy", "GetProcessDEPPolicy", "InstallThunkHandler"}));
  EXPECT_TRUE(platform.setFlags.empty());
}

// With a permanent state, keeping ATL thunks needs the handler. The other two option sets still
// set the policy, giving flags 3 and then 0.
TEST_F(DepPolicyTest, PermanentStateInstallsTheHandlerOrSetsThePolicyAgain) {
  platform.permanent = TRUE;
  ApplyDepPolicyWith(Recorders(), true, true);
  EXPECT_TRUE(platform.setFlags.empty());
  EXPECT_EQ(platform.calls.back(), "InstallThunkHandler");

  ApplyDepPolicyWith(Recorders(), true, false);
  ApplyDepPolicyWith(Recorders(), false, false);
  EXPECT_EQ(platform.setFlags, (std::vector<DWORD>{3, 0}));
}

// A null in any of the three slots stops the whole step before the first query, for both option
// sets.
TEST_F(DepPolicyTest, AMissingFunctionMeansNothingIsCalled) {
  for (int missing = 0; missing < 3; ++missing) {
    platform = Platform();
    platform.systemPolicy = 1;  // would install the handler
    DepFunctions functions = Recorders();
    if (missing == 0) functions.getProcessDepPolicy = nullptr;
    if (missing == 1) functions.getSystemDepPolicy = nullptr;
    if (missing == 2) functions.setProcessDepPolicy = nullptr;
    ApplyDepPolicyWith(functions, true, true);
    ApplyDepPolicyWith(functions, true, false);
    EXPECT_TRUE(platform.calls.empty()) << "missing function " << missing;
  }
}

}  // namespace
