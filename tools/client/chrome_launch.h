#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The command that starts a Windows native-messaging host the way Chrome does
// on Windows, through chrome_launcher.exe (cmd.exe, named pipes, Chrome's two
// arguments). `launcher` runs the launcher, for example
// {"wine64", "build/win64/chrome_launcher.exe"}; `hostWindowsPath` is the
// host as Windows programs see it; `parentWindow` is the handle Chrome passes
// (0 when a service worker connects).
std::vector<std::string> ChromeLaunchCommand(std::vector<std::string> launcher, const std::string& hostWindowsPath,
                                             const std::string& origin, uint64_t parentWindow = 0);

// A path as Wine's programs see it: a Unix path becomes one on drive Z: with
// backslashes; a Windows path stays as it is.
std::string WineWindowsPath(const std::string& path);
