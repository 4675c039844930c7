/*
 * Formats a failure code with its system text and picks the message-table id that describes the
 * code.
 */
#include "atl/system_error_text.h"

#include <cstdio>

#include "atl/system_error.h"

std::string SystemErrorText(std::uint32_t codeOrError, const std::string& systemText) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(ResultFromSystemError(codeOrError)));
  // Trailing blanks and line breaks are cut, and a text made only of them counts as no text.
  size_t end = systemText.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return code;
  return std::string(code) + " " + systemText.substr(0, end + 1);
}

std::uint32_t SystemMessageId(std::uint32_t codeOrError) {
  constexpr std::uint32_t FACILITY_WIN32_FAILURE = 0x80070000u;
  // 0x80070005 gives 5; any other code, a plain Win32 error included, is its own id.
  if ((codeOrError & 0xFFFF0000u) == FACILITY_WIN32_FAILURE) return codeOrError & 0xFFFFu;
  return codeOrError;
}
