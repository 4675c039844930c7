#include "install/startup_installation.h"

// The host starts in every case; a failed repair is only kept for its report.
StartupInstallation::StartupInstallation() {
  updater_.RemoveLeftoverTemporaries();
  updater_.RemoveOldVersions();
  if (!updater_.IsInstalled()) repairResult_ = updater_.Install(std::nullopt, std::nullopt, std::nullopt);
}
