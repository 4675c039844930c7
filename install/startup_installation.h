#pragma once

// The installation check of every start: old version folders removed, the
// installation checked and repaired. Lives until the host exits.
class StartupInstallation {
 public:
  StartupInstallation();
  ~StartupInstallation();
  StartupInstallation(const StartupInstallation&) = delete;
  StartupInstallation& operator=(const StartupInstallation&) = delete;
};
