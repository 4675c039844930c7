// What an upgrade accepts as the new executable: a PE image of the running
// machine's kind, whole up to its section table.
#include "install/executable_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Header {
  std::uint16_t machine = MACHINE_I386;
  std::uint16_t magic = 0x10B;
  std::uint16_t characteristics = 0x0102;  // executable image, 32-bit machine
  std::uint16_t sections = 3;
  std::uint16_t optionalSize = 0xE0;
  std::uint32_t peOffset = 0x80;
};

void Put(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// An image's headers, the section table included, and a little more.
std::string Image(const Header& header) {
  std::string bytes(header.peOffset + 24 + header.optionalSize + header.sections * 40 + 16, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  Put(bytes, 0x3C, header.peOffset, 4);
  bytes.replace(header.peOffset, 4, std::string("PE\0\0", 4));
  Put(bytes, header.peOffset + 4, header.machine, 2);
  Put(bytes, header.peOffset + 6, header.sections, 2);
  Put(bytes, header.peOffset + 20, header.optionalSize, 2);
  Put(bytes, header.peOffset + 22, header.characteristics, 2);
  Put(bytes, header.peOffset + 24, header.magic, 2);
  return bytes;
}

Header Amd64() {
  Header header;
  header.machine = MACHINE_AMD64;
  header.magic = 0x20B;
  header.characteristics = 0x0022;  // executable image, large addresses
  header.optionalSize = 0xF0;
  return header;
}

TEST(IsExecutableFor, AcceptsAnImageOfTheRunningMachineOnly) {
  EXPECT_TRUE(IsExecutableFor(Image(Header()), MACHINE_I386));
  EXPECT_TRUE(IsExecutableFor(Image(Amd64()), MACHINE_AMD64));
  EXPECT_FALSE(IsExecutableFor(Image(Header()), MACHINE_AMD64));
  EXPECT_FALSE(IsExecutableFor(Image(Amd64()), MACHINE_I386));
}

TEST(IsExecutableFor, RefusesWhatIsNoWholeExecutableHeader) {
  std::string image = Image(Header());
  std::string noMz = image;
  noMz[0] = 'X';
  std::string noPe = image;
  noPe[0x81] = 'X';
  std::string peOutside = image;
  Put(peOutside, 0x3C, 0xFFFFFFF0u, 4);
  Header dll;
  dll.characteristics = 0x2102;
  Header notExecutable;
  notExecutable.characteristics = 0x0100;
  Header wrongMagic;
  wrongMagic.magic = 0x20B;
  Header noSections;
  noSections.sections = 0;
  Header shortOptional;
  shortOptional.optionalSize = 1;
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"text", "This is not a program, only text that was base64-encoded."},
      {"MZ only", "MZ"},
      {"no MZ", noMz},
      {"no PE signature", noPe},
      {"PE header outside the file", peOutside},
      {"cut in the file header", image.substr(0, 0x80 + 10)},
      {"cut in the optional header", image.substr(0, 0x80 + 24 + 0x60)},
      {"cut in the section table", image.substr(0, 0x80 + 24 + 0xE0 + 50)},
      {"a DLL", Image(dll)},
      {"not an executable image", Image(notExecutable)},
      {"a 64-bit optional header", Image(wrongMagic)},
      {"no sections", Image(noSections)},
      {"optional header too short", Image(shortOptional)},
  };
  for (const auto& [what, bytes] : cases) EXPECT_FALSE(IsExecutableFor(bytes, MACHINE_I386)) << what;
}

}  // namespace
