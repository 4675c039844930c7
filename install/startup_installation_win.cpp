#include "install/startup_installation.h"

// Self-installation does not exist yet: the host runs from where it was
// started and registers nothing.
StartupInstallation::StartupInstallation() = default;
StartupInstallation::~StartupInstallation() = default;
