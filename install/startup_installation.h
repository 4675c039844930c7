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

  // The repair's result: 0 when none was needed or it succeeded; when
  // negative, RepairStep names where it stopped.
  int32_t RepairResult() const { return repairResult_; }
  const char* RepairStep() const { return updater_.FailedStep(); }

 private:
  SelfUpdater updater_;
  int32_t repairResult_ = 0;
};
