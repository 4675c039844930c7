#include "fake_chrome.h"

#include <cstdlib>
#include <sstream>

namespace {

const auto ANSWER_TIMEOUT = std::chrono::seconds(20);

bool StartsWithWord(const std::string& line, const std::string& word) {
  return line.compare(0, word.size(), word) == 0 && (line.size() == word.size() || line[word.size()] == ' ');
}

// The value after " key=" in a report line.
std::string Field(const std::string& line, const std::string& key) {
  size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return std::string();
  size_t start = at + key.size() + 2;
  return line.substr(start, line.find(' ', start) - start);
}

uint64_t Number(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 0); }

}  // namespace

std::string FakeChromeExePath() { return WindowsBuildDir() + "/fake_chrome.exe"; }

FakeChrome::FakeChrome(const WinePrefix& prefix, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = WindowsProgramCommand(FakeChromeExePath());
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  process_ = std::make_unique<HostProcess>(argv, prefix.Environment(), prefix.Path() + "/fake-chrome-stderr.log");
  std::string line;
  while (process_->ReadLine(line, ANSWER_TIMEOUT) == HostProcess::ReadStatus::Frame) {
    if (line == "ready") {
      ready_ = true;
      return;
    }
    if (StartsWithWord(line, "window")) windows_.push_back(Number(Field(line, "hwnd")));
  }
}

FakeChrome::~FakeChrome() {
  if (process_ && !Quit(std::chrono::seconds(10))) process_->Kill();
}

std::vector<std::string> FakeChrome::Command(const std::string& command) {
  std::vector<std::string> lines;
  if (!process_->SendRaw(command + "\n")) return lines;
  std::string line;
  while (process_->ReadLine(line, ANSWER_TIMEOUT) == HostProcess::ReadStatus::Frame) {
    lines.push_back(line);
    for (const char* last : {"end", "ok", "error", "bye"}) {
      if (StartsWithWord(line, last)) return lines;
    }
  }
  return lines;
}

std::vector<FakeChrome::Docked> FakeChrome::Report() {
  std::vector<Docked> docked;
  for (const std::string& line : Command("report")) {
    if (!StartsWithWord(line, "docked")) continue;
    Docked entry;
    std::istringstream(line.substr(7)) >> entry.window;
    entry.hwnd = Number(Field(line, "hwnd"));
    entry.parent = Number(Field(line, "parent"));
    entry.x = std::atoi(Field(line, "x").c_str());
    entry.y = std::atoi(Field(line, "y").c_str());
    entry.width = std::atoi(Field(line, "width").c_str());
    entry.height = std::atoi(Field(line, "height").c_str());
    entry.visible = Field(line, "visible") == "1";
    docked.push_back(entry);
  }
  return docked;
}

std::optional<int> FakeChrome::Quit(std::chrono::milliseconds timeout) {
  process_->SendRaw("quit\n");
  process_->CloseInput();
  return process_->Wait(timeout);
}
