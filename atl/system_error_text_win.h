#pragma once
#include <windows.h>

#include <string>

// SystemErrorText with the system's own text (UTF-8) for a Win32 error or a
// result code.
std::string DescribeSystemError(DWORD codeOrError);
// The same for the error of the system call that just failed on this thread.
std::string DescribeLastError();
