#pragma once
#include <cstdint>
#include <string>

// The machine field of a PE file header.
inline constexpr std::uint16_t MACHINE_I386 = 0x014C;
inline constexpr std::uint16_t MACHINE_AMD64 = 0x8664;

// The most sections the loader of Windows XP maps.
inline constexpr std::uint32_t MAX_IMAGE_SECTIONS = 96;

// A Windows version as major and minor, compared as one number.
struct WindowsVersion {
  std::uint16_t major;
  std::uint16_t minor;
};

// True when `bytes` hold a Windows executable that a process of `machine` can
// start in its place on Windows `running`, as the loader reads it: the MZ
// header, the "PE" header it points at with that machine, marked an
// executable image and not a DLL; an optional header of that width as large
// as its magic and its data directories (at most 16) require; an ImageBase
// that is not 0 and a multiple of 64 KiB; a FileAlignment that is a power of
// two from 512 to 64 KiB and a SectionAlignment that is a power of two no
// smaller (the same when below a page); SizeOfHeaders aligned to the file,
// SizeOfImage to the sections; a GUI or console subsystem of a version from
// 3.10 to `running`; one to MAX_IMAGE_SECTIONS sections whose table lies
// inside the headers, each aligned, after the one before it without
// overlapping it, inside the image's size and with its raw data inside
// `bytes`; and an entry point inside a section. Bytes after the last section
// (a signature, an overlay) are allowed. An upgrade that installed anything
// else would register a host that Chrome cannot start.
bool IsExecutableFor(const std::string& bytes, std::uint16_t machine, WindowsVersion running);
