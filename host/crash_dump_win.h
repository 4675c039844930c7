#pragma once
#include <windows.h>

// Writes "lastcrash.dmp" into the install folder for the exception and
// answers EXCEPTION_CONTINUE_SEARCH (0): the exception goes on to the
// system's default handling. Writes nothing when the folder is missing.
LONG WriteCrashDump(EXCEPTION_POINTERS* exceptionPointers);

// While it lives, an exception that nothing handles on the thread that
// created it has its crash dump written before the process ends. Other
// threads are not guarded.
class CrashDumpGuard {
 public:
  CrashDumpGuard();
  ~CrashDumpGuard();
  CrashDumpGuard(const CrashDumpGuard&) = delete;
  CrashDumpGuard& operator=(const CrashDumpGuard&) = delete;
};
