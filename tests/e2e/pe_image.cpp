#include "tests/e2e/pe_image.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace {

class Bytes {
 public:
  explicit Bytes(std::vector<uint8_t> data) : data_(std::move(data)) {}
  bool Has(uint64_t at, uint64_t size) const { return at <= data_.size() && size <= data_.size() - at; }
  uint64_t Read(uint64_t at, int size) const {
    if (!Has(at, size)) throw std::out_of_range("read past the end of the file");
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | data_[at + i];
    return value;
  }
  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(Read(at, 2)); }
  uint32_t U32(uint64_t at) const { return static_cast<uint32_t>(Read(at, 4)); }
  uint64_t U64(uint64_t at) const { return Read(at, 8); }
  // UTF-16 text up to its terminator; the offset after the terminator is
  // left in `end`. Non-ASCII units become "?": the names read here are ASCII.
  std::string WideText(uint64_t at, uint64_t& end) const {
    std::string text;
    for (uint16_t unit = U16(at); unit != 0; unit = U16(at)) {
      text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
      at += 2;
    }
    end = at + 2;
    return text;
  }
  std::string Text(uint64_t at) const {
    std::string text;
    for (; Has(at, 1) && data_[at] != 0; ++at) text.push_back(static_cast<char>(data_[at]));
    if (!Has(at, 1)) throw std::out_of_range("unterminated name");
    return text;
  }

 private:
  std::vector<uint8_t> data_;
};

struct Section {
  uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

class Image {
 public:
  Image(const Bytes& bytes, std::vector<Section> sections) : bytes_(bytes), sections_(std::move(sections)) {}
  uint64_t Offset(uint32_t rva) const {
    for (const Section& s : sections_) {
      uint32_t extent = std::max(s.virtualSize, s.rawSize);
      if (rva >= s.virtualAddress && rva - s.virtualAddress < extent && rva - s.virtualAddress < s.rawSize)
        return s.rawOffset + (rva - s.virtualAddress);
    }
    throw std::out_of_range("an address outside every section");
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  const Bytes& bytes_;
  std::vector<Section> sections_;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Walks one lookup table: entries of 4 or 8 bytes up to a zero entry, each an
// ordinal (top bit set) or the address of a hint and a name.
void ReadLookupTable(const Image& image, uint32_t tableRva, bool is64, const std::string& dll,
                     std::vector<ImportedFunction>& out) {
  const int width = is64 ? 8 : 4;
  const uint64_t ordinalFlag = is64 ? 0x8000000000000000ull : 0x80000000ull;
  for (uint64_t at = image.Offset(tableRva);; at += width) {
    uint64_t entry = image.bytes().Read(at, width);
    if (entry == 0) return;
    if (entry & ordinalFlag) {
      out.push_back({dll, "#" + std::to_string(entry & 0xFFFF)});
    } else {
      out.push_back({dll, image.bytes().Text(image.Offset(static_cast<uint32_t>(entry & 0x7FFFFFFF)) + 2)});
    }
  }
}

// Import descriptors: 20 bytes each (lookup table at 0, name at 12, address
// table at 16), ending with an all-zero one.
void ReadImports(const Image& image, uint32_t rva, bool is64, std::vector<ImportedFunction>& out) {
  for (uint64_t at = image.Offset(rva);; at += 20) {
    uint32_t lookup = image.bytes().U32(at), name = image.bytes().U32(at + 12), address = image.bytes().U32(at + 16);
    if (lookup == 0 && name == 0 && address == 0) return;
    ReadLookupTable(image, lookup != 0 ? lookup : address, is64, Lower(image.bytes().Text(image.Offset(name))), out);
  }
}

// Delay-load descriptors: 32 bytes each (name at 4, name table at 16).
void ReadDelayImports(const Image& image, uint32_t rva, bool is64, std::vector<ImportedFunction>& out) {
  for (uint64_t at = image.Offset(rva);; at += 32) {
    uint32_t name = image.bytes().U32(at + 4), names = image.bytes().U32(at + 16);
    if (name == 0) return;
    ReadLookupTable(image, names, is64, Lower(image.bytes().Text(image.Offset(name))), out);
  }
}

uint64_t AlignedTo4(uint64_t at) { return (at + 3) & ~uint64_t(3); }

// One block of a version resource: its length, the length of its value
// (bytes, or UTF-16 units for text), its type (1 for text), its key, the
// value, then child blocks up to its length, each on a 4-byte boundary.
struct VersionBlock {
  std::string key;
  uint64_t value = 0;
  uint16_t valueLength = 0;
  bool text = false;
  std::vector<uint64_t> children;
};

VersionBlock ReadVersionBlock(const Bytes& bytes, uint64_t at) {
  VersionBlock block;
  uint64_t end = at + bytes.U16(at);
  block.valueLength = bytes.U16(at + 2);
  block.text = bytes.U16(at + 4) == 1;
  uint64_t afterKey = 0;
  block.key = bytes.WideText(at + 6, afterKey);
  block.value = AlignedTo4(afterKey);
  uint64_t child = AlignedTo4(block.value + block.valueLength * (block.text ? 2 : 1));
  while (child + 6 <= end && bytes.U16(child) != 0) {
    block.children.push_back(child);
    child = AlignedTo4(child + bytes.U16(child));
  }
  return block;
}

std::string DottedVersion(uint32_t high, uint32_t low) {
  return std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." + std::to_string(low >> 16) + "." +
         std::to_string(low & 0xFFFF);
}

VersionResource ReadVersionInfo(const Bytes& bytes, uint64_t at) {
  VersionBlock root = ReadVersionBlock(bytes, at);
  if (root.key != "VS_VERSION_INFO" || root.valueLength < 52 || bytes.U32(root.value) != 0xFEEF04BD)
    throw std::runtime_error("a version resource without its fixed part");
  VersionResource version;
  version.fileVersion = DottedVersion(bytes.U32(root.value + 8), bytes.U32(root.value + 12));
  version.productVersion = DottedVersion(bytes.U32(root.value + 16), bytes.U32(root.value + 20));
  for (uint64_t child : root.children) {
    VersionBlock fileInfo = ReadVersionBlock(bytes, child);
    if (fileInfo.key != "StringFileInfo" || fileInfo.children.empty()) continue;
    VersionBlock table = ReadVersionBlock(bytes, fileInfo.children[0]);
    for (uint64_t entry : table.children) {
      VersionBlock string = ReadVersionBlock(bytes, entry);
      uint64_t ignored = 0;
      version.strings[string.key] = string.valueLength > 0 ? bytes.WideText(string.value, ignored) : "";
    }
  }
  return version;
}

// The resource tree: type, name, language; the first name and language of
// the version type (16). Offsets of subdirectories count from the tree's start.
std::optional<VersionResource> ReadVersionResource(const Image& image, uint32_t rva) {
  const Bytes& bytes = image.bytes();
  uint64_t root = image.Offset(rva);
  auto firstEntry = [&](uint64_t directory, std::optional<uint32_t> id) -> std::optional<uint32_t> {
    uint32_t count = bytes.U16(directory + 12) + bytes.U16(directory + 14);
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t entry = directory + 16 + 8 * i;
      if (!id || bytes.U32(entry) == *id) return bytes.U32(entry + 4);
    }
    return std::nullopt;
  };
  std::optional<uint32_t> names = firstEntry(root, 16u);
  if (!names) return std::nullopt;
  std::optional<uint32_t> languages = firstEntry(root + (*names & 0x7FFFFFFF), std::nullopt);
  if (!languages) return std::nullopt;
  std::optional<uint32_t> data = firstEntry(root + (*languages & 0x7FFFFFFF), std::nullopt);
  if (!data || (*data & 0x80000000)) return std::nullopt;
  return ReadVersionInfo(bytes, image.Offset(bytes.U32(root + *data)));
}

PeImage Parse(const Bytes& bytes) {
  if (bytes.U16(0) != 0x5A4D) throw std::runtime_error("no MZ header");
  uint32_t pe = bytes.U32(0x3C);
  if (bytes.U32(pe) != 0x00004550) throw std::runtime_error("no PE signature");
  uint64_t coff = pe + 4;
  PeImage image;
  image.machine = bytes.U16(coff);
  uint16_t sectionCount = bytes.U16(coff + 2);
  uint16_t optionalSize = bytes.U16(coff + 16);
  uint64_t optional = coff + 20;
  uint16_t magic = bytes.U16(optional);
  if (magic != 0x10B && magic != 0x20B) throw std::runtime_error("unknown optional header");
  image.is64 = magic == 0x20B;
  image.majorOperatingSystemVersion = bytes.U16(optional + 40);
  image.minorOperatingSystemVersion = bytes.U16(optional + 42);
  image.majorSubsystemVersion = bytes.U16(optional + 48);
  image.minorSubsystemVersion = bytes.U16(optional + 50);
  image.dllCharacteristics = bytes.U16(optional + 70);
  uint64_t directories = optional + (image.is64 ? 112 : 96);
  uint32_t directoryCount = bytes.U32(directories - 4);
  std::vector<Section> sections;
  for (uint64_t at = optional + optionalSize, i = 0; i < sectionCount; ++i, at += 40)
    sections.push_back({bytes.U32(at + 12), bytes.U32(at + 8), bytes.U32(at + 20), bytes.U32(at + 16)});
  Image mapped(bytes, std::move(sections));
  auto directory = [&](uint32_t index) -> uint32_t {
    return index < directoryCount ? bytes.U32(directories + 8 * index) : 0;
  };
  if (uint32_t imports = directory(1)) ReadImports(mapped, imports, image.is64, image.imports);
  if (uint32_t delayImports = directory(13)) ReadDelayImports(mapped, delayImports, image.is64, image.imports);
  if (uint32_t resources = directory(2)) image.version = ReadVersionResource(mapped, resources);
  return image;
}

}  // namespace

std::optional<PeImage> ReadPeImage(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + " is missing (run scripts/build)";
    return std::nullopt;
  }
  Bytes bytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}));
  try {
    return Parse(bytes);
  } catch (const std::exception& e) {
    error = path + " is not a well-formed executable: " + e.what();
    return std::nullopt;
  }
}
