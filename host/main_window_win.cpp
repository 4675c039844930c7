/*
 * Registers the class of the host's main window and handles its messages. The menu opens the About
 * box or destroys the window, and destroying it posts the quit that ends RunMessageLoop. The About
 * box shows the host version and closes on OK or Cancel.
 */
#include "host/main_window_win.h"

#include "atl/text.h"
#include "install/version.h"
#include "resources/resource.h"

ATOM RegisterMainWindowClass(HINSTANCE instance, const wchar_t* className) {
  // Only cbSize is set here, from the structure's size; every other member starts zeroed.
  WNDCLASSEXW windowClass = {sizeof windowClass};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_HELPER));
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // A system colour index plus one, the form window classes take for a system brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  // The menu shares the resource id IDC_HELPER with the accelerators loaded in RunMessageLoop.
  windowClass.lpszMenuName = MAKEINTRESOURCEW(IDC_HELPER);
  windowClass.lpszClassName = className;
  windowClass.hIconSm = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_SMALL));
  return ::RegisterClassExW(&windowClass);
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDM_ABOUT:
          // The box is a resource of the exe itself.
          ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUTBOX), hwnd, AboutDialogProc, 0);
          return 0;
        case IDM_EXIT:
          ::DestroyWindow(hwnd);
          return 0;
        default:
          return ::DefWindowProcW(hwnd, message, wParam, lParam);
      }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      ::BeginPaint(hwnd, &paint);
      ::EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      ::SetDlgItemTextW(dialog, IDC_ABOUT_VERSION, (L"Vantolo helper, version " + Utf8ToWide(HOST_VERSION)).c_str());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      // FALSE leaves other commands to the dialog manager.
      return FALSE;
    default:
      return FALSE;
  }
}
