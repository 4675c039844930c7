#include "install/upgrade_checks.h"

#include "install/install_paths.h"

bool IsAcceptableVersion(const std::string& version) {
  constexpr int PARTS = 4;
  constexpr size_t MAX_DIGITS = 9;  // each part stays within a 32-bit int
  int parts = 0;
  size_t digits = 0;
  for (char c : version) {
    if (c >= '0' && c <= '9') {
      if (++digits > MAX_DIGITS) return false;
    } else if (c == '.') {
      if (digits == 0 || ++parts == PARTS) return false;
      digits = 0;
    } else {
      return false;
    }
  }
  return digits > 0 && parts == PARTS - 1;
}

bool IsRemovableVersionFolder(const std::vector<std::wstring>& listing) {
  auto isDots = [](const std::wstring& name) { return name == L"." || name == L".."; };
  size_t position = 0;
  if (position < listing.size() && isDots(listing[position])) ++position;
  if (position < listing.size() && isDots(listing[position])) ++position;
  return position + 1 == listing.size() && listing[position] == EXE_FILE_NAME;
}
