// The end-to-end tests as a Windows program: GoogleTest's options, then
// --host=PATH for a host other than the vantolohelper.exe beside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/e2e/windows/host_option_win.h"

namespace {

std::string hostOption;

}  // namespace

const std::string& HostOption() { return hostOption; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  static const char HOST[] = "--host=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], HOST, sizeof HOST - 1) == 0) {
      hostOption = argv[i] + sizeof HOST - 1;
    } else {
      std::fprintf(stderr, "unknown argument %s\nusage: e2e_tests.exe [GoogleTest options] [--host=PATH]\n", argv[i]);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
