#pragma once

// The per-user debugging switches under HKCU\SOFTWARE\Vantolo.
struct DebugSwitches {
  bool attachDebugger = false;  // "DebugAttach": hold start-up in a message box
  bool showMainWindow = false;  // "Debug": show the main window
};
