#pragma once
#include <windows.h>

// The whole life of the host: start-up, the message loop and shutdown.
// Returns the exit code.
int RunHost(HINSTANCE instance);

// The package's uninstall (StartRequest::RemoveInstallation): removes this
// user's installation and the host's feature-control values, installs
// nothing and opens no channel. Returns 0 when nothing of it is left, 1
// otherwise.
int RemoveFromUser();
