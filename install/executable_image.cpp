#include "install/executable_image.h"

namespace {

constexpr std::uint64_t DOS_HEADER_SIZE = 0x40;
constexpr std::uint64_t NEW_HEADER_OFFSET_AT = 0x3C;
constexpr std::uint64_t SIGNATURE_SIZE = 4;
constexpr std::uint64_t FILE_HEADER_SIZE = 20;
constexpr std::uint64_t SECTION_HEADER_SIZE = 40;
constexpr std::uint64_t DATA_DIRECTORY_SIZE = 8;
constexpr std::uint32_t MAX_DATA_DIRECTORIES = 16;
constexpr std::uint16_t EXECUTABLE_IMAGE = 0x0002;
constexpr std::uint16_t DLL = 0x2000;
constexpr std::uint16_t PE32_MAGIC = 0x10B;
constexpr std::uint16_t PE32_PLUS_MAGIC = 0x20B;
constexpr std::uint16_t SUBSYSTEM_GUI = 2;
constexpr std::uint16_t SUBSYSTEM_CONSOLE = 3;

// Where the optional header's fields lie; the same for both widths up to
// the subsystem.
constexpr std::uint64_t ENTRY_POINT_AT = 16;
constexpr std::uint64_t PE32_IMAGE_BASE_AT = 28;
constexpr std::uint64_t PE32_PLUS_IMAGE_BASE_AT = 24;
constexpr std::uint64_t SECTION_ALIGNMENT_AT = 32;
constexpr std::uint64_t FILE_ALIGNMENT_AT = 36;
constexpr std::uint64_t SUBSYSTEM_VERSION_AT = 48;
constexpr std::uint64_t SIZE_OF_IMAGE_AT = 56;
constexpr std::uint64_t SIZE_OF_HEADERS_AT = 60;
constexpr std::uint64_t SUBSYSTEM_AT = 68;
constexpr std::uint64_t PE32_DIRECTORY_COUNT_AT = 92;
constexpr std::uint64_t PE32_PLUS_DIRECTORY_COUNT_AT = 108;

constexpr std::uint64_t IMAGE_BASE_GRANULARITY = 0x10000;
constexpr std::uint64_t MIN_FILE_ALIGNMENT = 0x200;
constexpr std::uint64_t MAX_FILE_ALIGNMENT = 0x10000;
constexpr std::uint64_t PAGE_SIZE = 0x1000;
// The oldest subsystem version the loader takes: 3.10.
constexpr std::uint32_t MIN_SUBSYSTEM_VERSION = (3u << 16) | 10u;

// All offsets and sums are 64-bit: every field is at most 32 bits, so no sum
// of two can wrap.
class ImageBytes {
 public:
  explicit ImageBytes(const std::string& bytes) : bytes_(bytes) {}
  bool Holds(std::uint64_t at, std::uint64_t size) const { return at + size <= bytes_.size(); }
  std::uint64_t Read(std::uint64_t at, std::uint64_t size) const {
    std::uint64_t value = 0;
    for (std::uint64_t i = size; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes_[at + i]);
    return value;
  }

 private:
  const std::string& bytes_;
};

bool IsPowerOfTwo(std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// The layout fields the loader checks before it maps anything.
bool HasLoadableLayout(const ImageBytes& image, std::uint64_t optional, bool wide, WindowsVersion running) {
  std::uint64_t imageBase = wide ? image.Read(optional + PE32_PLUS_IMAGE_BASE_AT, 8) : image.Read(optional + PE32_IMAGE_BASE_AT, 4);
  if (imageBase == 0 || imageBase % IMAGE_BASE_GRANULARITY != 0) return false;
  std::uint64_t sectionAlignment = image.Read(optional + SECTION_ALIGNMENT_AT, 4);
  std::uint64_t fileAlignment = image.Read(optional + FILE_ALIGNMENT_AT, 4);
  if (!IsPowerOfTwo(fileAlignment) || fileAlignment < MIN_FILE_ALIGNMENT || fileAlignment > MAX_FILE_ALIGNMENT) return false;
  if (!IsPowerOfTwo(sectionAlignment) || sectionAlignment < fileAlignment) return false;
  if (sectionAlignment < PAGE_SIZE && sectionAlignment != fileAlignment) return false;
  if (image.Read(optional + SIZE_OF_HEADERS_AT, 4) % fileAlignment != 0) return false;
  if (image.Read(optional + SIZE_OF_IMAGE_AT, 4) % sectionAlignment != 0) return false;
  std::uint64_t subsystemVersion = image.Read(optional + SUBSYSTEM_VERSION_AT, 2) << 16 | image.Read(optional + SUBSYSTEM_VERSION_AT + 2, 2);
  std::uint64_t runningVersion = static_cast<std::uint64_t>(running.major) << 16 | running.minor;
  return subsystemVersion >= MIN_SUBSYSTEM_VERSION && subsystemVersion <= runningVersion;
}

struct Section {
  std::uint64_t virtualAddress;
  std::uint64_t virtualSize;
  std::uint64_t rawSize;
  std::uint64_t rawOffset;
};

}  // namespace

bool IsExecutableFor(const std::string& bytes, std::uint16_t machine, WindowsVersion running) {
  ImageBytes image(bytes);
  if (!image.Holds(0, DOS_HEADER_SIZE) || bytes.compare(0, 2, "MZ") != 0) return false;
  std::uint64_t pe = image.Read(NEW_HEADER_OFFSET_AT, 4);
  std::uint64_t fileHeader = pe + SIGNATURE_SIZE;
  if (!image.Holds(fileHeader, FILE_HEADER_SIZE)) return false;
  if (bytes.compare(pe, SIGNATURE_SIZE, std::string("PE\0\0", SIGNATURE_SIZE)) != 0) return false;
  if (image.Read(fileHeader, 2) != machine) return false;
  std::uint64_t sections = image.Read(fileHeader + 2, 2);
  std::uint64_t optionalSize = image.Read(fileHeader + 16, 2);
  auto characteristics = static_cast<std::uint16_t>(image.Read(fileHeader + 18, 2));
  if ((characteristics & EXECUTABLE_IMAGE) == 0 || (characteristics & DLL) != 0) return false;
  if (sections == 0 || sections > MAX_IMAGE_SECTIONS) return false;

  std::uint64_t optional = fileHeader + FILE_HEADER_SIZE;
  bool wide = machine == MACHINE_AMD64;
  std::uint64_t directoryCountAt = wide ? PE32_PLUS_DIRECTORY_COUNT_AT : PE32_DIRECTORY_COUNT_AT;
  std::uint64_t fixedSize = directoryCountAt + 4;
  if (optionalSize < fixedSize || !image.Holds(optional, optionalSize)) return false;
  if (image.Read(optional, 2) != (wide ? PE32_PLUS_MAGIC : PE32_MAGIC)) return false;
  std::uint64_t directories = image.Read(optional + directoryCountAt, 4);
  if (directories > MAX_DATA_DIRECTORIES || optionalSize < fixedSize + directories * DATA_DIRECTORY_SIZE) return false;
  std::uint64_t subsystem = image.Read(optional + SUBSYSTEM_AT, 2);
  if (subsystem != SUBSYSTEM_GUI && subsystem != SUBSYSTEM_CONSOLE) return false;
  if (!HasLoadableLayout(image, optional, wide, running)) return false;
  const std::uint64_t sectionAlignment = image.Read(optional + SECTION_ALIGNMENT_AT, 4);
  std::uint64_t entryPoint = image.Read(optional + ENTRY_POINT_AT, 4);
  std::uint64_t imageSize = image.Read(optional + SIZE_OF_IMAGE_AT, 4);
  std::uint64_t headersSize = image.Read(optional + SIZE_OF_HEADERS_AT, 4);

  std::uint64_t table = optional + optionalSize;
  std::uint64_t tableEnd = table + sections * SECTION_HEADER_SIZE;
  if (tableEnd > headersSize || headersSize > imageSize || !image.Holds(table, tableEnd - table)) return false;
  bool entryInSection = false;
  // Each section begins past the headers and the one before it, as mapped.
  std::uint64_t free = AlignUp(headersSize, sectionAlignment);
  for (std::uint64_t i = 0; i < sections; ++i) {
    std::uint64_t at = table + i * SECTION_HEADER_SIZE;
    Section section{image.Read(at + 12, 4), image.Read(at + 8, 4), image.Read(at + 16, 4), image.Read(at + 20, 4)};
    // A section without a virtual size takes its raw size in memory.
    std::uint64_t mapped = section.virtualSize != 0 ? section.virtualSize : section.rawSize;
    if (section.virtualAddress % sectionAlignment != 0 || section.virtualAddress < free) return false;
    if (section.virtualAddress + mapped > imageSize) return false;
    free = AlignUp(section.virtualAddress + mapped, sectionAlignment);
    if (section.rawSize != 0 && !image.Holds(section.rawOffset, section.rawSize)) return false;
    if (entryPoint >= section.virtualAddress && entryPoint < section.virtualAddress + mapped) entryInSection = true;
  }
  return entryInSection;
}
