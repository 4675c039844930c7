// kit_report FOLDER NAME...: reads FOLDER\NAME.xml for each program the kit
// ran, prints a line per program and, last, "N passed, N failed". A program
// without a readable report counts as one failure. Exit code 0 when nothing
// failed.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "report_counts.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kit_report FOLDER NAME...\n");
    return 2;
  }
  long passed = 0, failed = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string path = std::string(argv[1]) + "\\" + argv[i] + ".xml";
    std::ifstream file(path, std::ios::binary);
    std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::optional<ReportCounts> counts = CountReport(xml);
    if (!counts) {
      std::printf("%s: FAILED, no report in %s (see %s.log)\n", argv[i], path.c_str(), argv[i]);
      ++failed;
      continue;
    }
    std::printf("%s: %ld passed, %ld failed, %ld skipped, %ld disabled\n", argv[i], counts->Passed(), counts->failed,
                counts->skipped, counts->disabled);
    passed += counts->Passed();
    failed += counts->failed;
  }
  std::printf("%ld passed, %ld failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
