// The test client's command lines, split again by Windows' own
// CommandLineToArgvW: every argument must come back as it was.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atl/text.h"
#include "tools/client/windows_command_line.h"

namespace {

std::vector<std::string> SplitBySystem(const std::string& line) {
  int count = 0;
  LPWSTR* split = ::CommandLineToArgvW(Utf8ToWide(line).c_str(), &count);
  std::vector<std::string> arguments;
  if (split == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(WideToUtf8(split[i]));
  ::LocalFree(split);
  return arguments;
}

TEST(WindowsCommandLine, CommandLineToArgvWGivesBackEveryArgument) {
  // The program name first: the system splits it by other rules (no escapes).
  const std::vector<std::string> cases[] = {
      {"C:\\tools\\launcher.exe", "plain", "two words", ""},
      {"C:\\Program Files\\kit\\e2e.exe", "C:\\Program Files\\kit\\", "trailing\\\\"},
      {"p.exe", "a\"b", "\"quoted\"", "back\\\"slash", "tab\there", "chrome-extension://id/"},
      {"p.exe", "\\\\server\\share\\x.exe", "--parent-window=0", "\xc3\xbc umlaut"},
  };
  for (const std::vector<std::string>& argv : cases) {
    const std::string line = WindowsCommandLine(argv);
    EXPECT_EQ(SplitBySystem(line), argv) << line;
  }
}

}  // namespace
