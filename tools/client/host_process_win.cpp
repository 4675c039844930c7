#include "host_process.h"

// Windows: the host is made with CreateProcess, anonymous pipes on its
// standard input and output. Reads poll with PeekNamedPipe, which works on
// anonymous pipes and reports the writer's end as a broken pipe.

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <stdexcept>
#include <thread>

#include "atl/handle.h"
#include "atl/text.h"
#include "windows_command_line.h"

namespace {

// The exit code a killed process reports, as a Linux client sees SIGKILL.
constexpr UINT KILLED_EXIT_CODE = 137;
constexpr DWORD WRITE_CHUNK = 1 << 20;

std::string ErrorText(const std::string& what) { return what + " failed with error " + std::to_string(::GetLastError()); }

// Names compare without case, as Windows compares them.
struct LessIgnoringCase {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
  }
};

// This process's environment with `extra` set over it, as a block for
// CreateProcessW; empty when there is nothing to add (the child inherits).
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& extra) {
  if (extra.empty()) return std::wstring();
  std::map<std::wstring, std::wstring, LessIgnoringCase> variables;
  if (wchar_t* strings = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
      std::wstring text(entry);
      // Entries such as "=C:=C:\path" name a drive's current folder.
      size_t equals = text.find(L'=', 1);
      if (equals != std::wstring::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    ::FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : extra) variables[Utf8ToWide(name)] = Utf8ToWide(value);
  std::wstring block;
  for (const auto& [name, value] : variables) block += name + L"=" + value + L'\0';
  block += L'\0';
  return block;
}

CHandle InheritableCopy(HANDLE handle) {
  CHandle copy;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
    ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), copy.Receive(), 0, TRUE,
                      DUPLICATE_SAME_ACCESS);
  return copy;
}

}  // namespace

HostProcess::HostProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extraEnv,
                         const std::string& stderrPath)
    : HostProcess(RawCommandLine{argv.empty() ? std::string() : WindowsCommandLine(argv)}, extraEnv, stderrPath) {}

HostProcess::HostProcess(const RawCommandLine& command, const std::map<std::string, std::string>& extraEnv,
                         const std::string& stderrPath)
    : stderrPath_(stderrPath) {
  if (command.text.empty()) throw std::runtime_error("no host command");
  SECURITY_ATTRIBUTES inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  CHandle inRead, inWrite, outRead, outWrite;
  if (!::CreatePipe(inRead.Receive(), inWrite.Receive(), &inheritable, 0) ||
      !::CreatePipe(outRead.Receive(), outWrite.Receive(), &inheritable, 0))
    throw std::runtime_error(ErrorText("CreatePipe"));
  // Only the child's ends are inherited.
  ::SetHandleInformation(inWrite.Get(), HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(outRead.Get(), HANDLE_FLAG_INHERIT, 0);

  CHandle error;
  if (!stderrPath.empty()) {
    error.Attach(::CreateFileW(Utf8ToWide(stderrPath).c_str(), FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!error) error = InheritableCopy(::GetStdHandle(STD_ERROR_HANDLE));

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead.Get();
  startup.hStdOutput = outWrite.Get();
  startup.hStdError = error.Get();
  std::wstring commandLine = Utf8ToWide(command.text);
  std::wstring environment = EnvironmentBlock(extraEnv);
  PROCESS_INFORMATION started = {};
  if (!::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        environment.empty() ? nullptr : &environment[0], nullptr, &startup, &started))
    throw std::runtime_error(ErrorText("starting " + command.text));
  ::CloseHandle(started.hThread);
  process_ = started.hProcess;
  pid_ = static_cast<pid_t>(started.dwProcessId);
  toHost_ = inWrite.Detach();
  fromHost_ = outRead.Detach();
}

bool HostProcess::SendRaw(const std::string& bytes) {
  if (toHost_ == nullptr) return false;
  const char* at = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, WRITE_CHUNK));
    if (!::WriteFile(toHost_, at, chunk, &written, nullptr) || written == 0) return false;
    at += written;
    left -= written;
  }
  return true;
}

void HostProcess::CloseInput() {
  if (toHost_ != nullptr) ::CloseHandle(toHost_);
  toHost_ = nullptr;
}

void HostProcess::CloseOutput() {
  if (fromHost_ != nullptr) ::CloseHandle(fromHost_);
  fromHost_ = nullptr;
}

HostProcess::ReadStatus HostProcess::ReadMore(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (fromHost_ == nullptr) return ReadStatus::Closed;
    DWORD available = 0;
    if (!::PeekNamedPipe(fromHost_, nullptr, 0, nullptr, &available, nullptr)) {
      // Every writer has closed: the end of the output.
      CloseOutput();
      return ReadStatus::Frame;
    }
    if (available > 0) {
      char chunk[1 << 16];
      DWORD got = 0;
      if (!::ReadFile(fromHost_, chunk, std::min<DWORD>(available, sizeof chunk), &got, nullptr) || got == 0) {
        CloseOutput();
      } else {
        pending_.append(chunk, got);
      }
      return ReadStatus::Frame;
    }
    if (std::chrono::steady_clock::now() >= deadline) return ReadStatus::Timeout;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::optional<int> HostProcess::Wait(std::chrono::milliseconds timeout) {
  if (exitCode_) return exitCode_;
  if (process_ == nullptr) return std::nullopt;
  DWORD waited = ::WaitForSingleObject(process_, static_cast<DWORD>(std::max<int64_t>(0, timeout.count())));
  if (waited != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!::GetExitCodeProcess(process_, &code)) return std::nullopt;
  exitCode_ = static_cast<int>(code);
  ::CloseHandle(process_);
  process_ = nullptr;
  return exitCode_;
}

void HostProcess::Kill() {
  if (exitCode_ || process_ == nullptr) return;
  ::TerminateProcess(process_, KILLED_EXIT_CODE);
  Wait(std::chrono::milliseconds(INFINITE - 1));
}
