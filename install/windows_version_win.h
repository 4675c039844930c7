#pragma once
#include "install/executable_image.h"

// The version of the running Windows as the loader knows it: not the one
// GetVersionEx tells a program without a compatibility manifest.
WindowsVersion RunningWindowsVersion();
