#pragma once
#include <string>
#include <vector>

// Failures of start-up, made before the channel can carry anything: held
// until "READY" has been sent, or until just before the host ends. Told to
// the extension only with the "Debug" switch.
struct StartupReports {
  bool enabled = false;
  std::vector<std::string> held;
};
