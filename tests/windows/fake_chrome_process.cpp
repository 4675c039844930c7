#include "tests/windows/fake_chrome_process.h"

#include <cstdlib>

#include "atl/handle.h"

#include "tools/client/line_buffer.h"

namespace {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

void PumpFor(DWORD milliseconds) {
  ::MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

bool StartsWithWord(const std::string& line, const char* word) {
  std::string prefix = word;
  return line.compare(0, prefix.size(), prefix) == 0 &&
         (line.size() == prefix.size() || line[prefix.size()] == ' ');
}

}  // namespace

FakeChromeProcess::FakeChromeProcess(const std::wstring& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE childInputEnd = nullptr;
  HANDLE childOutputEnd = nullptr;
  if (!::CreatePipe(&childInputEnd, &input_, &inherit, 0)) return;
  CHandle childInput(childInputEnd);
  if (!::CreatePipe(&output_, &childOutputEnd, &inherit, 0)) return;
  CHandle childOutput(childOutputEnd);
  ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);

  std::wstring program = ProgramFolder() + L"fake_chrome.exe";
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput.Get();
  startup.hStdOutput = childOutput.Get();
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process_);
  // The child holds its own copies; ours would keep the pipes open.
  childInput.Close();
  childOutput.Close();
  if (!started) return;

  std::string line;
  while (ReadLine(line)) {
    if (line == "ready") {
      ready_ = true;
      return;
    }
    size_t at = line.find("hwnd=0x");
    if (StartsWithWord(line, "window") && at != std::string::npos) {
      windows_.push_back(reinterpret_cast<HWND>(
          static_cast<UINT_PTR>(std::strtoull(line.c_str() + at + 7, nullptr, 16))));
    }
  }
}

FakeChromeProcess::~FakeChromeProcess() {
  Quit();
  if (process_.hProcess != nullptr) {
    ::TerminateProcess(process_.hProcess, 1);  // only if it did not end by itself
    ::CloseHandle(process_.hProcess);
    ::CloseHandle(process_.hThread);
  }
  if (output_ != nullptr) ::CloseHandle(output_);
}

bool FakeChromeProcess::ReadLine(std::string& line, DWORD timeoutMs) {
  DWORD start = ::GetTickCount();
  for (;;) {
    if (TakeLine(pending_, line)) return true;
    DWORD available = 0;
    if (!::PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available > 0) {
      char buffer[4096];
      DWORD read = 0;
      if (!::ReadFile(output_, buffer, sizeof(buffer) < available ? sizeof(buffer) : available, &read, nullptr)) {
        return false;
      }
      pending_.append(buffer, read);
      continue;
    }
    if (::GetTickCount() - start > timeoutMs) return false;
    PumpFor(5);
  }
}

std::vector<std::string> FakeChromeProcess::Command(const std::string& command) {
  std::vector<std::string> lines;
  if (input_ == nullptr) return lines;
  std::string text = command + "\n";
  DWORD written = 0;
  if (!::WriteFile(input_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return lines;
  std::string line;
  while (ReadLine(line)) {
    lines.push_back(line);
    for (const char* last : {"end", "ok", "error", "bye"}) {
      if (StartsWithWord(line, last)) return lines;
    }
  }
  return lines;
}

std::vector<std::string> FakeChromeProcess::Report() {
  std::vector<std::string> docked;
  for (const std::string& line : Command("report")) {
    if (StartsWithWord(line, "docked")) docked.push_back(line);
  }
  return docked;
}

void FakeChromeProcess::Quit() {
  if (input_ == nullptr) return;
  Command("quit");
  ::CloseHandle(input_);
  input_ = nullptr;
  // Its windows go down with docked windows of ours: keep our messages moving.
  DWORD start = ::GetTickCount();
  while (process_.hProcess != nullptr && ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT &&
         ::GetTickCount() - start < 10000) {
    PumpFor(10);
  }
}
