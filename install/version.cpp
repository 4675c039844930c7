#include "install/version.h"

#include <cstdint>
#include <cstdio>
#include <regex>

namespace {

int32_t VersionWeight(const char* text) {
  int parts[4] = {0, 0, 0, 0};
  // Reads like "%d.%d.%d.%d": stops at the first character that does not fit,
  // and what was not read stays 0.
  std::sscanf(text, "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]);
  uint32_t weight = 0;
  for (int part : parts) weight = weight * 100u + static_cast<uint32_t>(part);
  return static_cast<int32_t>(weight);
}

}  // namespace

int CompareVersions(const char* a, const char* b) {
  uint32_t difference = static_cast<uint32_t>(VersionWeight(a)) - static_cast<uint32_t>(VersionWeight(b));
  return static_cast<int32_t>(difference);
}

bool IsVersionFolderName(const std::wstring& name) {
  static const std::wregex pattern(L"[\\d]+\\.[\\d]+\\.[\\d]+\\.[\\d]+$");
  return std::regex_match(name, pattern);
}
