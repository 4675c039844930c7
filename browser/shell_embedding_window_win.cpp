#include "browser/shell_embedding_window_win.h"

BOOL ShellEmbeddingWindow::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT& result, DWORD) {
  if (message != WM_WINDOWPOSCHANGING || !callbacks) return FALSE;
  BOOL handled = TRUE;
  result = callbacks->OnEmbeddingPosChanging(message, wParam, lParam, &handled);
  return handled;
}
