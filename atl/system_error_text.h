#pragma once
#include <cstdint>
#include <string>

// How a failure's system error is told to a person: the result code in hex
// and the system's text for it, "0x80070005 Access is denied.". The text's
// trailing line break and blanks are dropped; without a text, the code alone.
// A Win32 error is shown in its result-code form.
std::string SystemErrorText(std::uint32_t codeOrError, const std::string& systemText);

// The message-table entry that describes `codeOrError`: a Win32 error
// wrapped as a result code is described by the Win32 error itself.
std::uint32_t SystemMessageId(std::uint32_t codeOrError);
