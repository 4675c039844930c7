#pragma once
#include <cstdint>
#include <string>

// The machine field of a PE file header.
inline constexpr std::uint16_t MACHINE_I386 = 0x014C;
inline constexpr std::uint16_t MACHINE_AMD64 = 0x8664;

// True when `bytes` hold a Windows executable that a process of `machine` can
// start in its place: the MZ header, the "PE" header it points at with that
// machine, the optional header of that width and the section table all
// within the bytes, marked an executable image and not a DLL. An upgrade
// that installed anything else would register a host Chrome cannot start.
bool IsExecutableFor(const std::string& bytes, std::uint16_t machine);
