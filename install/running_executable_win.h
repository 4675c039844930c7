#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The running executable's path; nothing when it does not fit MAX_PATH.
std::optional<std::wstring> RunningExecutablePath();
// The machine field of the running executable's PE header.
std::uint16_t RunningMachine();
