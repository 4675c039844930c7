#pragma once
#include <windows.h>

#include "atl/system_error.h"

inline HRESULT ErrorResult(DWORD error) { return ResultFromSystemError(error); }
// The result code of the system call that just failed on this thread.
inline HRESULT LastErrorResult() { return ResultFromSystemError(::GetLastError()); }
