#pragma once
#include <windows.h>

// The whole life of the host: start-up, the message loop and shutdown.
// Returns the exit code.
int RunHost(HINSTANCE instance);
