// crash_probe [main|window|thread|throw|overflow|unguarded]: installs the
// host's crash guard, then writes through a null pointer on the main thread
// ("main"), inside a window procedure called by DispatchMessageW ("window"),
// or on a second thread ("thread", which the guard does not cover); throws a
// C++ exception that nothing catches ("throw"); or uses up the main thread's
// stack inside a window procedure ("overflow"). "unguarded" writes through
// null before any guard exists: the code such a fault ends a process with.
#include <windows.h>

#include <cstring>
#include <stdexcept>

#include "host/crash_dump_win.h"
#include "host/dll_search_win.h"

namespace {

void Fault() {
  // Volatile pointer and target: GCC drops a plain write through null.
  volatile int* volatile target = nullptr;
  *target = 1;
}

// Never true: it keeps the compiler from seeing a recursion without end.
volatile int deepestFrame = -1;

int UseUpTheStack(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == deepestFrame) return 0;
  return UseUpTheStack(depth + 1) + frame[0];
}

LRESULT CALLBACK FaultingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) Fault();
  if (message == WM_APP + 1) UseUpTheStack(0);
  return ::DefWindowProcW(window, message, wParam, lParam);
}

void FaultInWindowProcedure(UINT fault) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = FaultingWindowProc;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"CrashProbe";
  ::RegisterClassW(&windowClass);
  HWND window = ::CreateWindowExW(0, L"CrashProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
  ::PostMessageW(window, fault, 0, 0);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
}

DWORD WINAPI FaultingThread(void*) {
  Fault();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "main";
  // As the host starts.
  RemoveCurrentFolderFromDllSearch();
  if (std::strcmp(mode, "unguarded") == 0) Fault();
  CrashDumpGuard guard;
  if (std::strcmp(mode, "window") == 0) {
    FaultInWindowProcedure(WM_APP);
  } else if (std::strcmp(mode, "overflow") == 0) {
    FaultInWindowProcedure(WM_APP + 1);
  } else if (std::strcmp(mode, "throw") == 0) {
    throw std::runtime_error("nobody catches this");
  } else if (std::strcmp(mode, "thread") == 0) {
    HANDLE thread = ::CreateThread(nullptr, 0, FaultingThread, nullptr, 0, nullptr);
    ::WaitForSingleObject(thread, INFINITE);
  } else {
    Fault();
  }
  return 0;
}
