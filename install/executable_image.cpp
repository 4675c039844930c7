#include "install/executable_image.h"

namespace {

constexpr std::size_t DOS_HEADER_SIZE = 0x40;
constexpr std::size_t NEW_HEADER_OFFSET_AT = 0x3C;
constexpr std::size_t SIGNATURE_SIZE = 4;
constexpr std::size_t FILE_HEADER_SIZE = 20;
constexpr std::size_t SECTION_HEADER_SIZE = 40;
constexpr std::uint16_t EXECUTABLE_IMAGE = 0x0002;
constexpr std::uint16_t DLL = 0x2000;
constexpr std::uint16_t PE32_MAGIC = 0x10B;
constexpr std::uint16_t PE32_PLUS_MAGIC = 0x20B;

std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

bool IsExecutableFor(const std::string& bytes, std::uint16_t machine) {
  if (bytes.size() < DOS_HEADER_SIZE || bytes.compare(0, 2, "MZ") != 0) return false;
  std::size_t pe = LittleEndian(bytes, NEW_HEADER_OFFSET_AT, 4);
  std::size_t fileHeader = pe + SIGNATURE_SIZE;
  // Every sum stays far below the size_t limit: pe is at most 2^32.
  if (fileHeader + FILE_HEADER_SIZE > bytes.size()) return false;
  if (bytes.compare(pe, SIGNATURE_SIZE, std::string("PE\0\0", SIGNATURE_SIZE)) != 0) return false;
  if (LittleEndian(bytes, fileHeader, 2) != machine) return false;
  std::size_t sections = LittleEndian(bytes, fileHeader + 2, 2);
  std::size_t optionalSize = LittleEndian(bytes, fileHeader + 16, 2);
  auto characteristics = static_cast<std::uint16_t>(LittleEndian(bytes, fileHeader + 18, 2));
  if ((characteristics & EXECUTABLE_IMAGE) == 0 || (characteristics & DLL) != 0) return false;
  std::size_t optionalHeader = fileHeader + FILE_HEADER_SIZE;
  if (sections == 0 || optionalSize < 2 || optionalHeader + optionalSize + sections * SECTION_HEADER_SIZE > bytes.size()) return false;
  std::uint32_t magic = LittleEndian(bytes, optionalHeader, 2);
  return magic == (machine == MACHINE_AMD64 ? PE32_PLUS_MAGIC : PE32_MAGIC);
}
