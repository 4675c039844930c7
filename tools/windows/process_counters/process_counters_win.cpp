// process_counters NAME.exe: one line per running process of that name,
//   pid=N handles=N windows=N user=N gdi=N workingset=BYTES private=BYTES
// A counter the system cannot give is printed as -1. Exit code 1 when no
// such process runs.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "atl/handle.h"

namespace {

// Passed to the enumeration callbacks through their LPARAM; collects how many windows the process
// with `pid` owns.
struct WindowCount {
  DWORD pid = 0;
  long count = 0;
};

// Counts the window when its owning process matches; returning TRUE keeps the enumeration going.
BOOL CALLBACK CountChild(HWND window, LPARAM parameter) {
  auto* counted = reinterpret_cast<WindowCount*>(parameter);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == counted->pid) ++counted->count;
  return TRUE;
}

// EnumChildWindows walks all descendants, not just direct children, so nested windows of other
// processes' windows are counted too.
BOOL CALLBACK CountTopLevel(HWND window, LPARAM parameter) {
  CountChild(window, parameter);
  // Children of every top-level window: a docked window lives in another
  // process's window.
  ::EnumChildWindows(window, CountChild, parameter);
  return TRUE;
}

long WindowsOf(DWORD pid) {
  WindowCount counted{pid, 0};
  ::EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&counted));
  return counted.count;
}

void PrintCounters(DWORD pid) {
  CHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  // Every counter stays -1 when OpenProcess fails; handle and memory counters also stay -1 when
  // their own query fails.
  long long handles = -1, user = -1, gdi = -1, workingSet = -1, privateBytes = -1;
  if (process) {
    DWORD count = 0;
    if (::GetProcessHandleCount(process.Get(), &count)) handles = count;
    // GetGuiResources returns 0 when it fails, so these print 0 rather than -1 once the process
    // handle is open.
    user = ::GetGuiResources(process.Get(), GR_USEROBJECTS);
    gdi = ::GetGuiResources(process.Get(), GR_GDIOBJECTS);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (::GetProcessMemoryInfo(process.Get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
      workingSet = static_cast<long long>(memory.WorkingSetSize);
      privateBytes = static_cast<long long>(memory.PrivateUsage);
    }
  }
  std::printf("pid=%lu handles=%lld windows=%ld user=%lld gdi=%lld workingset=%lld private=%lld\n",
              static_cast<unsigned long>(pid), handles, WindowsOf(pid), user, gdi, workingSet, privateBytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: process_counters NAME.exe\n");
    return 2;
  }
  CHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 1;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  wchar_t name[MAX_PATH] = {};
  ::MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, name, MAX_PATH - 1);
  int found = 0;
  for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
    // Compares the executable name only, ignoring case, so "NOTEPAD.EXE" matches notepad.exe.
    if (_wcsicmp(entry.szExeFile, name) != 0) continue;
    PrintCounters(entry.th32ProcessID);
    ++found;
  }
  std::fflush(stdout);
  // Exit code 1 also results when the process snapshot cannot be taken.
  return found > 0 ? 0 : 1;
}
