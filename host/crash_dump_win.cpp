#include "host/crash_dump_win.h"

#include <dbghelp.h>
#include <shlobj.h>

#include <cstdlib>
#include <exception>

#include "atl/handle.h"
#include "atl/library.h"
#include "host/stack_guarantee_win.h"
#include "install/install_paths.h"

namespace {

using MiniDumpWriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                                PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION,
                                                PMINIDUMP_CALLBACK_INFORMATION);

DWORD guardedThread = 0;
// From dbghelp.dll of the system folder, loaded by the guard and kept: a
// filter that loaded a DLL while the process is failing could take one
// planted beside the executable, and may find the loader unusable.
MiniDumpWriteDumpFunction writeDump = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER outerFilter = nullptr;
std::terminate_handler outerTerminate = nullptr;

// A C++ exception that nothing catches ends in std::terminate, which with
// this compiler aborts without passing the filter. Raising a structured
// exception instead gives it the same end as any other unhandled failure:
// the dump, then the system's default handling.
[[noreturn]] void RaiseUnhandledCppException() {
  ::RaiseException(UNHANDLED_CPP_EXCEPTION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  std::abort();
}

// MinGW has no structured-exception blocks: the unhandled-exception filter
// takes their place. It runs on the faulting thread once no handler on its
// stack has taken the exception, then hands it to the filter installed before
// (the run-time library's), which leads to the system's default handling.
LONG WINAPI GuardFilter(EXCEPTION_POINTERS* exceptionPointers) {
  if (::GetCurrentThreadId() == guardedThread) WriteCrashDump(exceptionPointers);
  return outerFilter != nullptr ? outerFilter(exceptionPointers) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

LONG WriteCrashDump(EXCEPTION_POINTERS* exceptionPointers) {
  wchar_t folder[MAX_PATH];
  if (writeDump == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return EXCEPTION_CONTINUE_SEARCH;
  // The install folder is not created here: without it there is no dump.
  CHandle file(::CreateFileW(CrashDumpPathFor(folder).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) return EXCEPTION_CONTINUE_SEARCH;
  MINIDUMP_EXCEPTION_INFORMATION exception = {};
  exception.ThreadId = ::GetCurrentThreadId();
  exception.ExceptionPointers = exceptionPointers;
  exception.ClientPointers = TRUE;
  writeDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file.Get(), MiniDumpWithDataSegs, &exception,
            nullptr, nullptr);
  return EXCEPTION_CONTINUE_SEARCH;
}

CrashDumpGuard::CrashDumpGuard() {
  if (writeDump == nullptr)
    writeDump = FindExport<MiniDumpWriteDumpFunction>(LoadSystemLibrary(L"dbghelp.dll"), "MiniDumpWriteDump");
  guardedThread = ::GetCurrentThreadId();
  ReserveStackForOverflowHandling();
  outerFilter = ::SetUnhandledExceptionFilter(GuardFilter);
  outerTerminate = std::set_terminate(RaiseUnhandledCppException);
}

CrashDumpGuard::~CrashDumpGuard() {
  std::set_terminate(outerTerminate);
  ::SetUnhandledExceptionFilter(outerFilter);
  outerFilter = nullptr;
  guardedThread = 0;
}
