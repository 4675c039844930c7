// What an upgrade accepts as the new executable: an image of the running
// machine's kind that the loader maps and starts. The same crafted images
// are started under Wine by the end-to-end tests.
#include "install/executable_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/pe_craft.h"

namespace {

// Each crafted image is checked against the machine of its own width, so a refusal in the tables
// below comes from the change made, not from a width mismatch.
std::uint16_t MachineOf(const PeCraft& craft) { return craft.is64 ? MACHINE_AMD64 : MACHINE_I386; }

// The running Windows is fixed at 5.1 here, so the subsystem-version cases read against it: a
// minor version of 1 matches and passes, 2 is newer and fails, and major 6 fails.
constexpr WindowsVersion XP{5, 1};

// Overload that fixes the running version, so the machine checks need not repeat it.
bool IsExecutableFor(const std::string& bytes, std::uint16_t machine) { return IsExecutableFor(bytes, machine, XP); }

// The crossed pairs show that a well-formed image of one width is refused on the other machine.
TEST(IsExecutableFor, AcceptsAWholeImageOfTheRunningMachineOnly) {
  EXPECT_TRUE(IsExecutableFor(PeCraft(false).Bytes(), MACHINE_I386));
  EXPECT_TRUE(IsExecutableFor(PeCraft(true).Bytes(), MACHINE_AMD64));
  EXPECT_FALSE(IsExecutableFor(PeCraft(false).Bytes(), MACHINE_AMD64));
  EXPECT_FALSE(IsExecutableFor(PeCraft(true).Bytes(), MACHINE_I386));
}

// Many sections: the table needs larger headers, and the sections move up.
void ManySections(PeCraft& c, std::uint16_t count) {
  // Both 96 and 97 sections get the same enlarged headers of 0x1200, so that pair differs in the
  // count alone; the image grows by a page per section, 96 giving 0x2000 + 0x60000 = 0x62000.
  c.sections = count;
  c.headersSize = 0x1200;
  c.imageSize = 0x2000 + count * 0x1000;
  // The first section moves up to 0x2000, past the larger headers, and the entry point follows it
  // so it stays inside.
  c.virtualAddress = c.entryPoint = 0x2000;
  c.rawOffset = 0x1200;
  c.fileSize = 0x1400;
}

using ImageChanges = std::vector<std::pair<const char*, std::function<void(PeCraft&)>>>;

// Each change made to the whole default image, on both widths.
void ExpectVerdicts(const ImageChanges& cases, bool expected) {
  // A fresh craft per case and width keeps changes from adding up, and the message names the case
  // and width that failed.
  for (bool is64 : {false, true}) {
    for (const auto& [what, change] : cases) {
      PeCraft craft(is64);
      change(craft);
      // The machine comes from is64, which no case changes, so a case that rewrites the magic is
      // still judged against its own width's machine.
      EXPECT_EQ(IsExecutableFor(craft.Bytes(), MachineOf(craft)), expected)
          << what << (is64 ? " (64-bit)" : " (32-bit)");
    }
  }
}

TEST(IsExecutableFor, AcceptsWhatTheLoaderTakesAtItsLimits) {
  ExpectVerdicts({
      {"a console program", [](PeCraft& c) { c.subsystem = 3; }},
      {"bytes after the last section", [](PeCraft& c) { c.fileSize += 0x1000; }},
      {"no data directories, a shorter optional header",
       [](PeCraft& c) {
         // Each of the 16 data directories takes 8 bytes, so dropping all of them shortens the
         // optional header by 128; the refused case that trims only 8 shows that size and count
         // must agree.
         c.directories = 0;
         c.optionalSize -= 16 * 8;
       }},
      {"entry point at the section's last byte", [](PeCraft& c) { c.entryPoint = 0x1FFD; }},
      {"section ends where the image ends", [](PeCraft& c) { c.virtualSize = 0x1000; }},
      {"a section without raw data", [](PeCraft& c) { c.rawSize = 0; }},
      {"96 sections", [](PeCraft& c) { ManySections(c, 96); }},
      {"a later section with a gap before it", [](PeCraft& c) {
         // The second section at 0x3000 leaves the page from 0x2000 to 0x3000 covered by no
         // section; gaps pass, while overlap and descending order are refused.
         c.sections = 2;
         c.laterSectionsAt = 0x3000;
         c.imageSize = 0x4000;
       }},
      {"FileAlignment of a page", [](PeCraft& c) { c.fileAlignment = 0x1000; c.headersSize = 0x1000; c.rawOffset = 0x1000; c.fileSize = 0x2000; }},
      {"the same alignment below a page", [](PeCraft& c) {
         // Below a page the two alignments must be equal; at 0x200 each, the one 0x200 section at
         // 0x200 ends exactly at the image size 0x400.
         c.sectionAlignment = c.fileAlignment = 0x200;
         c.virtualAddress = c.entryPoint = c.rawOffset = 0x200;
         c.virtualSize = c.rawSize = 0x200;
         c.imageSize = 0x400;
       }},
      {"an ImageBase of 64 KiB", [](PeCraft& c) { c.imageBase = 0x10000; }},
      {"subsystem 3.10", [](PeCraft& c) { c.subsystemMajor = 3; c.subsystemMinor = 10; }},
      {"subsystem of the running Windows", [](PeCraft& c) { c.subsystemMinor = 1; }},
                 },
                 true);
}

TEST(IsExecutableFor, RefusesWhatTheLoaderCannotStart) {
  // A section at 0x1000 with virtual size 0xFFFFF001 ends at 0x100000001, which wraps to 1 in 32
  // bits; the check must not take that for a small end.
  ExpectVerdicts({
      {"a DLL", [](PeCraft& c) { c.characteristics |= 0x2000; }},
      {"not an executable image", [](PeCraft& c) { c.characteristics &= ~0x0002; }},
      {"the other width's magic", [](PeCraft& c) { c.magic = c.is64 ? 0x10B : 0x20B; }},
      {"no sections", [](PeCraft& c) { c.sections = 0; }},
      {"97 sections", [](PeCraft& c) { ManySections(c, 97); }},
      {"optional header of 2 bytes", [](PeCraft& c) { c.optionalSize = 2; }},
      {"optional header short of its directories", [](PeCraft& c) { c.optionalSize -= 8; }},
      {"17 data directories", [](PeCraft& c) { c.directories = 17; }},
      {"a native subsystem", [](PeCraft& c) { c.subsystem = 1; }},
      {"an unknown subsystem", [](PeCraft& c) { c.subsystem = 0; }},
      {"entry point in the headers", [](PeCraft& c) { c.entryPoint = 0x10; }},
      {"entry point past the image", [](PeCraft& c) { c.entryPoint = 0x2000; }},
      {"entry point far past the image", [](PeCraft& c) { c.entryPoint = 0xFFFFFFFF; }},
      {"section past the image", [](PeCraft& c) { c.virtualSize = 0x1001; }},
      {"section size wrapping 32 bits", [](PeCraft& c) { c.virtualSize = 0xFFFFF001; }},
      {"section inside the headers", [](PeCraft& c) { c.virtualAddress = c.entryPoint = 0x100; }},
      {"section table past the headers", [](PeCraft& c) { c.headersSize = 0x100; }},
      {"headers larger than the image", [](PeCraft& c) { c.headersSize = 0x3000; }},
      {"raw data past the file's end", [](PeCraft& c) { c.fileSize = 0x3FF; }},
      {"raw data offset wrapping 32 bits",
       [](PeCraft& c) {
         // 0xFFFFFF00 + 0x200 is 0x100000100, which wraps to 0x100 in 32 bits and would look well
         // inside the file.
         c.rawOffset = 0xFFFFFF00;
         c.rawSize = 0x200;
       }},
      {"truncated inside the headers", [](PeCraft& c) { c.fileSize = 0x100; }},
      {"PE header outside the file", [](PeCraft& c) { c.peOffset = 0xFFFFFFF0; }},
      {"ImageBase 0x1230 above 64 KiB", [](PeCraft& c) { c.imageBase = 0x401230; }},
      {"ImageBase a page above 64 KiB", [](PeCraft& c) { c.imageBase = 0x411000; }},
      {"ImageBase 0", [](PeCraft& c) { c.imageBase = 0; }},
      {"a section over another", [](PeCraft& c) {
         // The later section starts at 0x1000, on top of the first.
         c.sections = 2;
         c.laterSectionsAt = 0x1000;
         c.imageSize = 0x3000;
       }},
      {"a section before the one before it", [](PeCraft& c) {
         // The first section moves to 0x2000 and the later one sits below it at 0x1000: no
         // overlap, but sections out of ascending order are refused.
         c.sections = 2;
         c.virtualAddress = c.entryPoint = 0x2000;
         c.laterSectionsAt = 0x1000;
         c.imageSize = 0x3000;
       }},
      {"a section not aligned", [](PeCraft& c) { c.virtualAddress = c.entryPoint = 0x1200; c.virtualSize = 0xE00; }},
      {"SectionAlignment below FileAlignment", [](PeCraft& c) { c.sectionAlignment = 0x100; }},
      {"SectionAlignment below a page and not FileAlignment", [](PeCraft& c) {
         // The addresses are aligned to 0x400, but an alignment under a page must equal
         // FileAlignment, so this is refused.
         c.sectionAlignment = 0x400;
         c.virtualAddress = c.entryPoint = 0x400;
         c.imageSize = 0x1400;
       }},
      {"FileAlignment 256", [](PeCraft& c) { c.fileAlignment = 0x100; }},
      {"FileAlignment 128 KiB", [](PeCraft& c) { c.fileAlignment = c.sectionAlignment = 0x20000; }},
      {"FileAlignment not a power of two", [](PeCraft& c) { c.fileAlignment = 0x300; }},
      {"SectionAlignment not a power of two", [](PeCraft& c) { c.sectionAlignment = 0x1800; }},
      {"SizeOfHeaders not aligned", [](PeCraft& c) { c.headersSize = 0x1F0; }},
      {"SizeOfImage not aligned", [](PeCraft& c) { c.imageSize = 0x2200; }},
      {"subsystem newer than the running Windows", [](PeCraft& c) { c.subsystemMinor = 2; }},
      {"subsystem 6.0 on XP", [](PeCraft& c) { c.subsystemMajor = 6; }},
      {"subsystem 3.9", [](PeCraft& c) { c.subsystemMajor = 3; c.subsystemMinor = 9; }},
                 },
                 false);
}

TEST(IsExecutableFor, RefusesWhatIsNoExecutableAtAll) {
  // Two otherwise whole images, each with one signature byte spoiled: the first byte of MZ, and
  // byte 0x41, which the case names as the PE signature.
  std::string noMz = PeCraft(false).Bytes();
  noMz[0] = 'X';
  std::string noPe = PeCraft(false).Bytes();
  noPe[0x41] = 'X';
  // Empty input, the two-byte MZ alone and plain text are all shorter than any header and must be
  // refused, not read past.
  for (const std::string& bytes : {std::string(), std::string("MZ"), std::string("This is only text."), noMz, noPe}) {
    EXPECT_FALSE(IsExecutableFor(bytes, MACHINE_I386)) << bytes.size() << " bytes";
  }
}

}  // namespace
