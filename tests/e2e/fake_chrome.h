#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_process.h"
#include "wine_host.h"

// The fake Chrome program (fake_chrome.exe of the Windows build under test)
// under Wine in a test prefix: top-level windows of Chrome's classes that the
// real host can dock into, and its reports of what got docked. Start it in
// the host's prefix.
class FakeChrome {
 public:
  // `arguments` as the program takes them, e.g. {"--window", "Tab - Google Chrome", "--content"}.
  FakeChrome(const WinePrefix& prefix, const std::vector<std::string>& arguments);
  ~FakeChrome();

  bool Ready() const { return ready_; }
  // Its windows' handles, in the order of the arguments.
  const std::vector<uint64_t>& Windows() const { return windows_; }

  struct Docked {
    size_t window = 0;  // index of the fake window it is docked into
    uint64_t hwnd = 0;
    uint64_t parent = 0;
    int x = 0, y = 0, width = 0, height = 0;  // in the fake window's client area
    bool visible = false;
  };
  std::vector<Docked> Report();
  // Sends one command line; the answer's lines up to "end", "ok", "error ..." or "bye".
  std::vector<std::string> Command(const std::string& line);
  // Asks it to quit; its exit code, if it ended.
  std::optional<int> Quit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  std::unique_ptr<HostProcess> process_;
  std::vector<uint64_t> windows_;
  bool ready_ = false;
};

std::string FakeChromeExePath();
