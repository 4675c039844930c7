#pragma once
// Crafts small Windows executables field by field, for the checks of what an
// upgrade may install. The default image is whole and starts: one section of
// code that returns 0 from the entry point, no imports.
#include <cstdint>
#include <string>

struct PeCraft {
  explicit PeCraft(bool is64) : is64(is64) {
    machine = is64 ? 0x8664 : 0x014C;
    magic = is64 ? 0x20B : 0x10B;
    characteristics = is64 ? 0x0023 : 0x0103;  // executable, no relocations (32-bit machine or large addresses)
    optionalSize = is64 ? 0xF0 : 0xE0;
    imageBase = is64 ? 0x140000000ull : 0x400000;  // the linkers' defaults
  }

  bool is64;
  std::uint16_t machine;
  std::uint16_t magic;
  std::uint16_t characteristics;
  std::uint16_t optionalSize;
  std::uint32_t peOffset = 0x40;
  std::uint16_t sections = 1;
  std::uint32_t directories = 16;
  std::uint16_t subsystem = 2;  // GUI
  std::uint32_t entryPoint = 0x1000;
  std::uint32_t imageSize = 0x2000;
  std::uint32_t headersSize = 0x200;
  std::uint32_t virtualAddress = 0x1000;
  std::uint32_t virtualSize = 0x1000;
  std::uint32_t rawOffset = 0x200;
  std::uint32_t rawSize = 0x200;
  std::uint64_t fileSize = 0x400;
  std::uint64_t imageBase;
  std::uint32_t sectionAlignment = 0x1000;
  std::uint32_t fileAlignment = 0x200;
  std::uint16_t subsystemMajor = 5;
  std::uint16_t subsystemMinor = 0;
  // Sections after the first: a page each without raw data, one after the
  // other from here (0: right after the first).
  std::uint32_t laterSectionsAt = 0;

  std::string Bytes() const {
    std::string bytes(fileSize, '\0');
    auto put = [&](std::uint64_t at, std::uint64_t value, int size) {
      for (int i = 0; i < size && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    put(0, 'M' | ('Z' << 8), 2);
    put(0x3C, peOffset, 4);
    put(peOffset, 'P' | ('E' << 8), 4);
    std::uint64_t file = peOffset + 4;
    put(file, machine, 2);
    put(file + 2, sections, 2);
    put(file + 16, optionalSize, 2);
    put(file + 18, characteristics, 2);
    std::uint64_t optional = file + 20;
    put(optional, magic, 2);
    put(optional + 16, entryPoint, 4);
    put(optional + 20, 0x1000, 4);  // base of code
    if (is64) {
      put(optional + 24, imageBase, 8);
    } else {
      put(optional + 28, imageBase, 4);
    }
    put(optional + 32, sectionAlignment, 4);
    put(optional + 36, fileAlignment, 4);
    put(optional + 40, 5, 2);  // operating system 5.0
    put(optional + 48, subsystemMajor, 2);
    put(optional + 50, subsystemMinor, 2);
    put(optional + 56, imageSize, 4);
    put(optional + 60, headersSize, 4);
    put(optional + 68, subsystem, 2);
    std::uint64_t sizes = optional + 72;  // stack and heap, reserve and commit
    int width = is64 ? 8 : 4;
    for (std::uint64_t value : {0x100000, 0x1000, 0x100000, 0x1000}) {
      put(sizes, value, width);
      sizes += width;
    }
    put(sizes + 4, directories, 4);
    std::uint64_t section = file + 20 + optionalSize;
    const std::uint32_t later = laterSectionsAt != 0 ? laterSectionsAt : virtualAddress + ((virtualSize + 0xFFF) & ~0xFFFu);
    for (std::uint16_t i = 0; i < sections; ++i, section += 40) {
      if (i == 0) {
        put(section, 0x747865742Eull, 8);  // ".text"
        put(section + 8, virtualSize, 4);
        put(section + 12, virtualAddress, 4);
        put(section + 16, rawSize, 4);
        put(section + 20, rawOffset, 4);
        put(section + 36, 0x60000020, 4);  // code, readable, executable
      } else {
        put(section + 8, 0x1000, 4);
        put(section + 12, later + (i - 1) * 0x1000u, 4);
        put(section + 36, 0xC0000080, 4);  // uninitialised data, readable, writable
      }
    }
    // xor eax, eax; ret
    put(rawOffset + (entryPoint - virtualAddress), 0xC3C031, 3);
    return bytes;
  }
};
