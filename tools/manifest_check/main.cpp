// The host's manifest check on files, for the judge that asks Chromium
// (tests/manifest_judge): one line per file, "accepted" or "refused".
//   vantolo-manifest-check EXE-PATH FILE...
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "install/manifest.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: vantolo-manifest-check EXE-PATH FILE...\n";
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::cerr << "cannot read " << argv[i] << "\n";
      return 1;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::cout << (ChromeAcceptsManifest(text, argv[1]) ? "accepted" : "refused") << "\n";
  }
  return 0;
}
