#pragma once
#include <cstdint>

// The result code of a failed system call from the thread's last error:
// a Win32 error in the 0x8007xxxx form, a code that already is a failure
// result as it is, and E_FAIL when no error was recorded.
std::int32_t ResultFromSystemError(std::uint32_t lastError);
