#include "chrome_launch.h"

std::vector<std::string> ChromeLaunchCommand(std::vector<std::string> launcher, const std::string& hostWindowsPath,
                                             const std::string& origin, uint64_t parentWindow) {
  launcher.push_back(hostWindowsPath);
  launcher.push_back(origin);
  launcher.push_back(std::to_string(parentWindow));
  return launcher;
}

std::string WineWindowsPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}
