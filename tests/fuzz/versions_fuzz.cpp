// Versions and version folder names: the comparison is an antisymmetric
// weight difference, a folder name is exactly four digit runs, and a version
// an upgrade may name is a folder name whose path stays in the install folder
// and whose weight is the one its digits give.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "atl/text.h"
#include "install/install_paths.h"
#include "install/upgrade_checks.h"
#include "install/version.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Four non-empty runs of ASCII digits joined by single dots.
bool IsFourDigitRuns(const std::wstring& name, std::vector<std::wstring>* runs) {
  std::wstring run;
  for (wchar_t c : name) {
    if (IsDigit(c)) {
      run += c;
    } else if (c == L'.' && !run.empty()) {
      runs->push_back(run);
      run.clear();
    } else {
      return false;
    }
  }
  if (run.empty()) return false;
  runs->push_back(run);
  return runs->size() == 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::string a = input.ConsumeRandomLengthString(64);
  std::string b = input.ConsumeRandomLengthString(64);
  std::vector<std::wstring> listing;
  while (input.remaining_bytes() > 0 && listing.size() < 4) listing.push_back(WidenUtf8(input.ConsumeRandomLengthString(24)));

  FuzzCheck(CompareVersions(a.c_str(), a.c_str()) == 0, "a version equals itself");
  FuzzCheck(static_cast<uint32_t>(CompareVersions(a.c_str(), b.c_str())) ==
                0u - static_cast<uint32_t>(CompareVersions(b.c_str(), a.c_str())),
            "the comparison is antisymmetric");

  std::wstring wide = WidenUtf8(a);
  std::vector<std::wstring> runs;
  bool folderName = IsFourDigitRuns(wide, &runs);
  FuzzCheck(IsVersionFolderName(wide) == folderName, "a folder name is four digit runs");

  if (IsAcceptableVersion(a)) {
    FuzzCheck(folderName, "an acceptable version names a version folder");
    uint32_t weight = 0;
    for (const std::wstring& run : runs) {
      FuzzCheck(run.size() <= 9, "each part fits in 32 bits");
      weight = weight * 100u + static_cast<uint32_t>(std::stoul(run));
    }
    FuzzCheck(CompareVersions(a.c_str(), "0.0.0.0") == static_cast<int32_t>(weight), "the weight of the digits");
    const std::wstring installFolder = L"C:\\Users\\u\\AppData\\Local\\Vantolo";
    std::wstring exe = ExePathFor(installFolder, wide);
    FuzzCheck(exe == installFolder + L"\\" + wide + L"\\" + EXE_FILE_NAME, "the executable stays in its folder");
  }

  if (IsRemovableVersionFolder(listing)) {
    size_t executables = 0;
    for (const std::wstring& name : listing) {
      if (name == EXE_FILE_NAME) {
        ++executables;
      } else {
        FuzzCheck(name == L"." || name == L"..", "only the dot entries beside the executable");
      }
    }
    FuzzCheck(executables == 1, "exactly the executable");
  }
  return 0;
}
