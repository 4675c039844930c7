#include "install/startup_installation.h"

// Failures are not looked at: the host starts in every case.
StartupInstallation::StartupInstallation() {
  updater_.RemoveLeftoverTemporaries();
  updater_.RemoveOldVersions();
  if (!updater_.IsInstalled()) updater_.Install(std::nullopt, std::nullopt, std::nullopt);
}
