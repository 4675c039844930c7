#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The fake Chrome program (tools/windows/fake_chrome) started beside the test
// program, spoken to over its standard input and output. Waiting for its
// answers pumps this thread's messages: docking across processes makes the
// two threads send each other messages.
class FakeChromeProcess {
 public:
  explicit FakeChromeProcess(const std::wstring& arguments);
  ~FakeChromeProcess();
  FakeChromeProcess(const FakeChromeProcess&) = delete;
  FakeChromeProcess& operator=(const FakeChromeProcess&) = delete;

  bool Ready() const { return ready_; }
  // The handles of its windows, in the order of the command line.
  const std::vector<HWND>& Windows() const { return windows_; }
  // Sends one command; the lines of the answer up to and including the one
  // that starts with one of the given words ("end", "ok", "error", "bye").
  std::vector<std::string> Command(const std::string& line);
  // The "docked" lines of a report.
  std::vector<std::string> Report();
  // Asks it to quit and waits for it to end.
  void Quit();

 private:
  bool ReadLine(std::string& line, DWORD timeoutMs = 10000);

  PROCESS_INFORMATION process_{};
  HANDLE input_ = nullptr;   // our end of its standard input
  HANDLE output_ = nullptr;  // our end of its standard output
  std::string pending_;
  std::vector<HWND> windows_;
  bool ready_ = false;
};
