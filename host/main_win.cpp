#include <windows.h>

#include "host/app_win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return RunHost(instance); }
