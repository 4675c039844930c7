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

// The package's registration (StartRequest::Register): what a start does to
// install and register this build, without removing older version folders
// (a failed installation must find them as they were) and without a channel.
// Returns 0 when this build is installed and registered, 1 otherwise.
int RegisterForUser();
