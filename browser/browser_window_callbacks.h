#pragma once
#include <windows.h>
#include <unknwn.h>

// What the control's top window reports to its browser window. Used only as
// a direct pointer, never through QueryInterface.
struct IBrowserWindowCallbacks : public IUnknown {
  // The control's top window is about to move or change size; `lParam`
  // points at its WINDOWPOS. Clearing `*handled` lets the control's own
  // procedure process the message.
  virtual LRESULT OnEmbeddingPosChanging(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) = 0;
};
