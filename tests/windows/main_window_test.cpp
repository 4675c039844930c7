// The host executable started as Chrome starts it, with pipes for its
// standard input and output, watched from outside.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "atl/handle.h"
#include "atl/reg_key.h"
#include "channel/frame.h"
#include "resources/resource.h"

namespace {

constexpr wchar_t SETTINGS_KEY[] = L"SOFTWARE\\Vantolo";

std::wstring HostExePath() {
  wchar_t path[MAX_PATH];
  DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring self(path, n);
  return self.substr(0, self.find_last_of(L'\\') + 1) + L"vantolohelper.exe";
}

class RunningHost {
 public:
  RunningHost() {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr, ourIn = nullptr, ourOut = nullptr;
    EXPECT_TRUE(::CreatePipe(&childIn, &ourOut, &inherit, 0));
    EXPECT_TRUE(::CreatePipe(&ourIn, &childOut, &inherit, 0));
    ::SetHandleInformation(ourOut, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(ourIn, HANDLE_FLAG_INHERIT, 0);
    toHost_.Attach(ourOut);
    fromHost_.Attach(ourIn);
    STARTUPINFOW startup = {sizeof startup};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = childOut;
    PROCESS_INFORMATION info = {};
    std::wstring commandLine = L"\"" + HostExePath() + L"\"";
    started_ = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                &info) != FALSE;
    ::CloseHandle(childIn);
    ::CloseHandle(childOut);
    if (started_) {
      process_.Attach(info.hProcess);
      ::CloseHandle(info.hThread);
      processId_ = info.dwProcessId;
    }
  }
  ~RunningHost() {
    toHost_.Close();
    if (process_ && ::WaitForSingleObject(process_.Get(), 10000) != WAIT_OBJECT_0)
      ::TerminateProcess(process_.Get(), 1);
  }

  bool Started() const { return started_; }
  std::string ReadFrame() {
    unsigned char length[4];
    if (!ReadAll(length, 4)) return "";
    std::string body(DecodeLength(length), '\0');
    if (!ReadAll(body.data(), body.size())) return "";
    return body;
  }
  HWND MainWindow() const { return TopLevelWindowOfClass(L"HELPER"); }
  HWND MessageBoxWindow() const { return TopLevelWindowOfClass(L"#32770"); }
  DWORD BytesWaiting() const {
    DWORD available = 0;
    ::PeekNamedPipe(fromHost_.Get(), nullptr, 0, nullptr, &available, nullptr);
    return available;
  }
  DWORD WaitForExit() {
    if (::WaitForSingleObject(process_.Get(), 20000) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(process_.Get(), &code);
    return code;
  }
  void CloseInput() { toHost_.Close(); }

 private:
  struct Search {
    DWORD processId;
    const wchar_t* className;
    HWND found;
  };
  static BOOL CALLBACK FindWindowOfClass(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    wchar_t className[64] = L"";
    ::GetClassNameW(hwnd, className, 64);
    if (owner == search->processId && std::wstring(className) == search->className) {
      search->found = hwnd;
      return FALSE;
    }
    return TRUE;
  }
  HWND TopLevelWindowOfClass(const wchar_t* className) const {
    Search search = {processId_, className, nullptr};
    ::EnumWindows(FindWindowOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  bool ReadAll(void* buffer, size_t size) {
    auto* at = static_cast<char*>(buffer);
    while (size > 0) {
      DWORD got = 0;
      if (!::ReadFile(fromHost_.Get(), at, static_cast<DWORD>(size), &got, nullptr) || got == 0) return false;
      at += got;
      size -= got;
    }
    return true;
  }

  CHandle toHost_, fromHost_, process_;
  DWORD processId_ = 0;
  bool started_ = false;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ::SHDeleteKeyW(HKEY_CURRENT_USER, SETTINGS_KEY); }
  void TearDown() override { ::SHDeleteKeyW(HKEY_CURRENT_USER, SETTINGS_KEY); }
  static void SetDebug(DWORD type, const void* data, DWORD bytes) {
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, SETTINGS_KEY), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(key.Get(), L"Debug", 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
  }
};

TEST_F(MainWindowTest, HiddenUnlessDebugIsANonZeroDword) {
  const DWORD one = 1, zero = 0;
  const wchar_t text[] = L"1";
  struct Case {
    const char* what;
    DWORD type;
    const void* data;
    DWORD bytes;
    bool visible;
  };
  const Case cases[] = {
      {"no value", REG_NONE, nullptr, 0, false},
      {"dword 1", REG_DWORD, &one, 4, true},
      {"dword 0", REG_DWORD, &zero, 4, false},
      {"string", REG_SZ, text, sizeof text, false},
      {"binary of four bytes", REG_BINARY, &one, 4, false},
  };
  for (const Case& c : cases) {
    ::SHDeleteKeyW(HKEY_CURRENT_USER, SETTINGS_KEY);
    if (c.data != nullptr) SetDebug(c.type, c.data, c.bytes);
    RunningHost host;
    ASSERT_TRUE(host.Started());
    ASSERT_EQ(host.ReadFrame(), "{\n   \"type\" : \"READY\"\n}\n") << c.what;
    HWND window = host.MainWindow();
    ASSERT_NE(window, nullptr) << c.what << ": the main window exists either way";
    EXPECT_EQ(::IsWindowVisible(window) != FALSE, c.visible) << c.what;
    if (c.visible) {
      EXPECT_NE(::GetMenu(window), nullptr) << "the visible window has its menu";
    }
    host.CloseInput();
    EXPECT_EQ(host.WaitForExit(), 0u) << c.what;
  }
}

TEST_F(MainWindowTest, FileExitEndsTheHostWithCodeZero) {
  const DWORD one = 1;
  SetDebug(REG_DWORD, &one, 4);
  RunningHost host;
  ASSERT_TRUE(host.Started());
  ASSERT_FALSE(host.ReadFrame().empty());
  HWND window = host.MainWindow();
  ASSERT_NE(window, nullptr);
  ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
  EXPECT_EQ(host.WaitForExit(), 0u);
}

TEST_F(MainWindowTest, DebugAttachHoldsStartUpBeforeDebugIsRead) {
  const DWORD one = 1;
  CRegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, SETTINGS_KEY), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword(L"DebugAttach", one), ERROR_SUCCESS);
  RunningHost host;
  ASSERT_TRUE(host.Started());
  HWND box = nullptr;
  for (int i = 0; i < 400 && box == nullptr; ++i) {
    ::Sleep(25);
    box = host.MessageBoxWindow();
  }
  ASSERT_NE(box, nullptr) << "no message box appeared";
  // The box may be found before its text is set.
  wchar_t text[64] = L"";
  for (int i = 0; i < 200 && text[0] == L'\0'; ++i) {
    ::Sleep(10);
    ::GetDlgItemTextW(box, 0xFFFF, text, 64);
  }
  EXPECT_STREQ(text, L"Attach Debugger");
  ::Sleep(200);
  EXPECT_EQ(host.BytesWaiting(), 0u) << "nothing is written before the box is dismissed";
  EXPECT_EQ(host.MainWindow(), nullptr);
  // "Debug" is read after the box: set while start-up is held, it counts.
  ASSERT_EQ(key.SetDword(L"Debug", one), ERROR_SUCCESS);
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(host.ReadFrame(), "{\n   \"type\" : \"READY\"\n}\n");
  HWND window = host.MainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(::IsWindowVisible(window));
  host.CloseInput();
  EXPECT_EQ(host.WaitForExit(), 0u);
}

}  // namespace
