#pragma once
#include <windows.h>

// Writes "lastcrash.dmp" into the install folder for the exception and
// answers EXCEPTION_CONTINUE_SEARCH (0): the exception goes on to the
// system's default handling. Writes nothing when the folder is missing or
// no guard has loaded the dump writer.
LONG WriteCrashDump(EXCEPTION_POINTERS* exceptionPointers);

// The code with which a C++ exception that nothing catches ends the process
// while a CrashDumpGuard lives (STATUS_FATAL_APP_EXIT).
inline constexpr DWORD UNHANDLED_CPP_EXCEPTION = 0x40000015;

// While it lives, an exception that nothing handles on the thread that
// created it (a fault, or a C++ exception that nobody catches) has its crash
// dump written before the process ends. Other threads are not guarded.
// The first guard loads the dump writer, which stays loaded.
class CrashDumpGuard {
 public:
  CrashDumpGuard();
  ~CrashDumpGuard();
  CrashDumpGuard(const CrashDumpGuard&) = delete;
  CrashDumpGuard& operator=(const CrashDumpGuard&) = delete;
};
