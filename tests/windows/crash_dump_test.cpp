// The crash guard in a child process that faults on purpose: the minidump it
// leaves, and the process still ending with the exception's code.
#include <gtest/gtest.h>
#include <windows.h>
#include <dbghelp.h>

#include <filesystem>
#include <thread>

#include "atl/handle.h"
#include "atl/library.h"
#include "atl/reg_key.h"
#include "atl/text.h"
#include "host/crash_dump_win.h"
#include "install_sandbox.h"

namespace {

namespace fs = std::filesystem;
constexpr wchar_t WINEDBG_KEY[] = L"Software\\Wine\\WineDbg";

std::wstring ProbePath() {
  std::wstring self = RunningExecutable();
  return self.substr(0, self.find_last_of(L'\\') + 1) + L"crash_probe.exe";
}

struct ProbeRun {
  DWORD exitCode = 0;
  DWORD mainThreadId = 0;
};

// What the exception stream of a minidump names.
struct DumpException {
  uint32_t threadId = 0;
  uint32_t code = 0;
};

std::optional<DumpException> ReadDumpException(const std::string& dump) {
  if (dump.size() < sizeof(MINIDUMP_HEADER)) return std::nullopt;
  const auto* header = reinterpret_cast<const MINIDUMP_HEADER*>(dump.data());
  if (dump.compare(0, 4, "MDMP") != 0) return std::nullopt;
  size_t directoryEnd = header->StreamDirectoryRva + size_t{header->NumberOfStreams} * sizeof(MINIDUMP_DIRECTORY);
  if (directoryEnd > dump.size()) return std::nullopt;
  const auto* directory = reinterpret_cast<const MINIDUMP_DIRECTORY*>(dump.data() + header->StreamDirectoryRva);
  for (ULONG32 i = 0; i < header->NumberOfStreams; ++i) {
    if (directory[i].StreamType != ExceptionStream) continue;
    const MINIDUMP_LOCATION_DESCRIPTOR& where = directory[i].Location;
    if (where.Rva + size_t{where.DataSize} > dump.size() || where.DataSize < sizeof(MINIDUMP_EXCEPTION_STREAM))
      return std::nullopt;
    const auto* stream = reinterpret_cast<const MINIDUMP_EXCEPTION_STREAM*>(dump.data() + where.Rva);
    return DumpException{stream->ThreadId, stream->ExceptionRecord.ExceptionCode};
  }
  return std::nullopt;
}

class CrashDumpTest : public ::testing::Test {
 protected:
  CrashDumpTest() : sandbox_(Utf8ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name())) {}

  void SetUp() override {
    // Wine's debugger would otherwise hold a crashed process in a dialog.
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, WINEDBG_KEY), ERROR_SUCCESS);
    savedDialogSetting_ = key.QueryDword(L"ShowCrashDialog");
    key.SetDword(L"ShowCrashDialog", 0);
  }
  void TearDown() override {
    CRegKey key;
    key.Open(HKEY_CURRENT_USER, WINEDBG_KEY, KEY_WRITE);
    if (savedDialogSetting_) {
      key.SetDword(L"ShowCrashDialog", *savedDialogSetting_);
    } else {
      ::RegDeleteValueW(key.Get(), L"ShowCrashDialog");
    }
  }

  // Runs the probe, which inherits this process's LOCALAPPDATA. Its output
  // (and the crash report of Wine's debugger) goes nowhere.
  static ProbeRun RunProbe(const wchar_t* mode) {
    ProbeRun run;
    std::wstring commandLine = L"\"" + ProbePath() + L"\" " + mode;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    CHandle nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup = {sizeof startup};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul.Get();
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &info)) {
      ADD_FAILURE() << "cannot start " << WideToUtf8(ProbePath());
      return run;
    }
    CHandle process(info.hProcess);
    CHandle thread(info.hThread);
    run.mainThreadId = info.dwThreadId;
    if (::WaitForSingleObject(process.Get(), 60000) != WAIT_OBJECT_0) {
      ::TerminateProcess(process.Get(), 1);
      ADD_FAILURE() << "the probe did not end";
    }
    ::GetExitCodeProcess(process.Get(), &run.exitCode);
    return run;
  }

  // The code a write through null ends a process with here, without any
  // guard: an access violation on Windows. The i386 Wine under qemu-user
  // raises an illegal instruction instead (the emulator leaves the trap
  // number out of the signal context), so the tests compare with what this
  // machine raises.
  static DWORD NullWriteCode() {
    static const DWORD code = RunProbe(L"unguarded").exitCode;
    return code;
  }

  std::wstring DumpPath() const { return sandbox_.InstallFolder() + L"\\lastcrash.dmp"; }

  InstallSandbox sandbox_;
  std::optional<DWORD> savedDialogSetting_;
};

TEST_F(CrashDumpTest, AnUnguardedFaultEndsTheProcessWithAFaultCode) {
  fs::create_directories(sandbox_.InstallFolder());
  EXPECT_TRUE(NullWriteCode() == static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION) ||
              NullWriteCode() == static_cast<DWORD>(EXCEPTION_ILLEGAL_INSTRUCTION))
      << std::hex << NullWriteCode();
  EXPECT_FALSE(fs::exists(DumpPath()));
}

TEST_F(CrashDumpTest, FaultOnTheGuardedThreadLeavesADumpNamingIt) {
  fs::create_directories(sandbox_.InstallFolder());
  // An older, larger file shows that the dump replaces it rather than adding to it.
  ASSERT_TRUE(WriteFileBytes(DumpPath(), std::string(16 << 20, 'x')));
  for (const wchar_t* mode : {L"main", L"window"}) {
    SCOPED_TRACE(WideToUtf8(mode));
    ProbeRun run = RunProbe(mode);
    EXPECT_EQ(run.exitCode, NullWriteCode());
    std::string dump = ReadFileBytes(DumpPath());
    ASSERT_GE(dump.size(), 4u);
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    EXPECT_LT(dump.size(), size_t{16} << 20);
    std::optional<DumpException> exception = ReadDumpException(dump);
    ASSERT_TRUE(exception.has_value());
    EXPECT_EQ(exception->threadId, run.mainThreadId);
    EXPECT_EQ(exception->code, NullWriteCode());
  }
}

using SetThreadStackGuaranteeFunction = BOOL(WINAPI*)(ULONG*);

SetThreadStackGuaranteeFunction StackGuaranteeCall() {
  return FindExport<SetThreadStackGuaranteeFunction>(::GetModuleHandleW(L"kernel32.dll"), "SetThreadStackGuarantee");
}

// Wine accepts a stack guarantee but raises the overflow one page above the
// stack's end all the same, leaving its own dispatch no room to reach the
// filter.
bool RunningUnderWine() {
  return FindExport<FARPROC>(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST_F(CrashDumpTest, TheGuardKeepsStackBackForItsFilter) {
  SetThreadStackGuaranteeFunction guarantee = StackGuaranteeCall();
  if (guarantee == nullptr) GTEST_SKIP() << "no SetThreadStackGuarantee on this system";
  ULONG before = 0;
  ULONG after = 0;
  // On a thread of its own: the guarantee stays with the thread.
  std::thread([&] {
    guarantee(&before);
    CrashDumpGuard guard;
    guarantee(&after);
  }).join();
  EXPECT_EQ(before, 0u);
  EXPECT_GE(after, 64u * 1024u);
}

// With that stack a thread whose stack is used up still gets its dump.
TEST_F(CrashDumpTest, AStackOverflowLeavesADumpToo) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine does not keep the guaranteed stack for the overflow's handling";
  fs::create_directories(sandbox_.InstallFolder());
  ProbeRun run = RunProbe(L"overflow");
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW)) << std::hex << run.exitCode;
  std::optional<DumpException> exception = ReadDumpException(ReadFileBytes(DumpPath()));
  ASSERT_TRUE(exception.has_value());
  EXPECT_EQ(exception->threadId, run.mainThreadId);
  EXPECT_EQ(exception->code, static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW));
}

TEST_F(CrashDumpTest, UncaughtCppExceptionLeavesADumpToo) {
  fs::create_directories(sandbox_.InstallFolder());
  ProbeRun run = RunProbe(L"throw");
  EXPECT_EQ(run.exitCode, UNHANDLED_CPP_EXCEPTION);
  std::optional<DumpException> exception = ReadDumpException(ReadFileBytes(DumpPath()));
  ASSERT_TRUE(exception.has_value());
  EXPECT_EQ(exception->threadId, run.mainThreadId);
  EXPECT_EQ(exception->code, UNHANDLED_CPP_EXCEPTION);
}

TEST_F(CrashDumpTest, WithoutTheInstallFolderNothingIsWrittenAndTheProcessStillEnds) {
  ProbeRun run = RunProbe(L"main");
  EXPECT_EQ(run.exitCode, NullWriteCode());
  EXPECT_FALSE(fs::exists(sandbox_.InstallFolder()));
}

TEST_F(CrashDumpTest, OtherThreadsAreNotGuarded) {
  fs::create_directories(sandbox_.InstallFolder());
  ProbeRun run = RunProbe(L"thread");
  EXPECT_EQ(run.exitCode, NullWriteCode());
  EXPECT_FALSE(fs::exists(DumpPath()));
}

}  // namespace
