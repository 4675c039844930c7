// chrome_launcher: starts a native-messaging host the way Chrome does on
// Windows and relays this program's standard input and output to it.
//
//   chrome_launcher HOST-PATH ORIGIN [PARENT-WINDOW]
//
// HOST-PATH is the host's Windows path, ORIGIN the caller's origin
// ("chrome-extension://ID/"), PARENT-WINDOW the decimal handle of the browser
// window that connected (default 0, what a service worker gets). Like Chrome,
// it makes two named pipes and runs, hidden and in the host's folder,
//   %COMSPEC% /d /c "HOST-PATH" ORIGIN --parent-window=N < \\.\pipe\...in > \\.\pipe\...out
// So the host's parent is cmd.exe and its standard handles are the client
// ends of the named pipes. When this program's input ends, the host's input
// pipe is closed, as Chrome closes it with the port. Once the host's output
// has ended, it ends with the exit code of cmd.exe, which is the host's (for
// a host that cannot be found, cmd.exe's failure); with 255 and a line on
// standard error when cmd.exe cannot start or does not open the pipes.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "atl/handle.h"
#include "tools/windows/chrome_launcher/chrome_command_win.h"
#include "tools/windows/chrome_launcher/command_line_win.h"
#include "tools/windows/chrome_launcher/handle_io_win.h"
#include "tools/windows/chrome_launcher/overlapped_pipe_win.h"

namespace {

constexpr int LAUNCH_FAILED = 255;
constexpr DWORD RELAY_CHUNK = 64 * 1024;

int Fail(const char* what) {
  std::fprintf(stderr, "chrome_launcher: %s (error %lu)\n", what, ::GetLastError());
  return LAUNCH_FAILED;
}

// This program's input goes to the host until either side ends; then the
// pipe is closed, which the host reads as the end of its input.
DWORD WINAPI RelayInput(void* parameter) {
  auto* toHost = static_cast<COverlappedPipe*>(parameter);
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  std::vector<char> buffer(RELAY_CHUNK);
  DWORD got = 0;
  while (::ReadFile(input, buffer.data(), RELAY_CHUNK, &got, nullptr) && got > 0) {
    if (!toHost->Write(buffer.data(), got)) break;
  }
  toHost->Close();
  return 0;
}

// The host's output goes to this program's until the host has closed it.
void RelayOutput(COverlappedPipe& fromHost) {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  std::vector<char> buffer(RELAY_CHUNK);
  while (DWORD got = fromHost.Read(buffer.data(), RELAY_CHUNK)) {
    if (!WriteExactly(output, buffer.data(), got)) break;
  }
  fromHost.Close();
}

struct Launch {
  std::wstring hostPath;
  std::wstring origin;
  std::wstring parentWindow = L"0";
};

bool ParseArguments(Launch& launch) {
  std::vector<std::wstring> arguments = CommandLineArguments();
  if (arguments.size() != 3 && arguments.size() != 4) return false;
  launch.hostPath = arguments[1];
  launch.origin = arguments[2];
  if (arguments.size() == 4) launch.parentWindow = arguments[3];
  return true;
}

}  // namespace

int main() {
  Launch launch;
  if (!ParseArguments(launch)) {
    std::fprintf(stderr, "usage: chrome_launcher HOST-PATH ORIGIN [PARENT-WINDOW]\n");
    return 2;
  }
  std::wstring interpreter = CommandInterpreter();
  if (interpreter.empty()) return Fail("COMSPEC is not set");

  ChromePipeNames names = NewChromePipeNames();
  COverlappedPipe fromHost(names.out, PIPE_ACCESS_INBOUND);
  if (!fromHost.IsValid()) return Fail("cannot create the host's output pipe");
  COverlappedPipe toHost(names.in, PIPE_ACCESS_OUTBOUND);
  if (!toHost.IsValid()) return Fail("cannot create the host's input pipe");

  std::wstring command = ChromeCommandLine(interpreter, launch.hostPath, launch.origin, launch.parentWindow, names);
  std::wstring folder = FolderOf(launch.hostPath);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION started{};
  // Chrome, which has no console, gives cmd.exe a hidden one of its own;
  // sharing this program's saves a console process per start (a second
  // under wine64), and the host does not use it.
  if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started))
    return Fail("cannot start the command interpreter");
  CHandle interpreterProcess(started.hProcess);
  CHandle interpreterThread(started.hThread);

  // cmd.exe opens both pipes before it starts the host; if it ends first, a
  // redirection failed.
  if (!fromHost.WaitForClient(interpreterProcess.Get()) || !toHost.WaitForClient(interpreterProcess.Get())) {
    Fail("the command interpreter did not open the pipes");
    ::WaitForSingleObject(interpreterProcess.Get(), INFINITE);
    DWORD code = LAUNCH_FAILED;
    if (!::GetExitCodeProcess(interpreterProcess.Get(), &code) || code == 0) code = LAUNCH_FAILED;
    return static_cast<int>(code);
  }

  CHandle inputRelay(::CreateThread(nullptr, 0, RelayInput, &toHost, 0, nullptr));
  if (!inputRelay) return Fail("cannot start relaying the input");
  RelayOutput(fromHost);

  ::WaitForSingleObject(interpreterProcess.Get(), INFINITE);
  DWORD code = LAUNCH_FAILED;
  if (!::GetExitCodeProcess(interpreterProcess.Get(), &code)) code = static_cast<DWORD>(Fail("no exit code"));
  // The input relay may still wait in a read of this program's input, and
  // uses the pipe on this stack: end the process without unwinding.
  std::fflush(stderr);
  ::ExitProcess(code);
}
