#pragma once
#include "install/self_updater.h"

// The installation check of every start: leftover temporary files and old
// version folders removed, the installation checked and, when anything is
// missing, repaired. Lives until the host exits.
class StartupInstallation {
 public:
  StartupInstallation();
  StartupInstallation(const StartupInstallation&) = delete;
  StartupInstallation& operator=(const StartupInstallation&) = delete;

 private:
  SelfUpdater updater_;
};
