/*
 * Turns a thread's last error into a failure result code.
 */
#include "atl/system_error.h"

std::int32_t ResultFromSystemError(std::uint32_t lastError) {
  constexpr std::uint32_t FACILITY_WIN32_FAILURE = 0x80070000u;
  constexpr std::uint32_t GENERIC_FAILURE = 0x80004005u;
  auto code = static_cast<std::int32_t>(lastError);
  // Only the low 16 bits are kept, so error 5 becomes 0x80070005.
  if (code > 0) return static_cast<std::int32_t>(FACILITY_WIN32_FAILURE | (lastError & 0xFFFFu));
  // A value with its top bit set already is a result code.
  if (code < 0) return code;
  return static_cast<std::int32_t>(GENERIC_FAILURE);
}
