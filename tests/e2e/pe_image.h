#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the loader reads from a Windows executable's headers, enough to judge
// where it can load.
struct ImportedFunction {
  std::string dll;       // as named in the file, lower-cased
  std::string function;  // the name, or "#N" for an import by ordinal N
};

// The version resource, as Windows shows it in the file's properties.
struct VersionResource {
  std::string fileVersion;     // the fixed part's numbers, dotted
  std::string productVersion;
  std::map<std::string, std::string> strings;  // of the first string table
};

struct PeImage {
  uint16_t machine = 0;  // 0x14C i386, 0x8664 x86-64
  bool is64 = false;     // PE32+
  uint16_t dllCharacteristics = 0;
  uint16_t majorSubsystemVersion = 0;
  uint16_t minorSubsystemVersion = 0;
  uint16_t majorOperatingSystemVersion = 0;
  uint16_t minorOperatingSystemVersion = 0;
  std::vector<ImportedFunction> imports;  // ordinary and delay-loaded alike
  std::optional<VersionResource> version;
};

// Reads the headers and import tables of the file at `path`; nullopt with
// the reason in `error` when the file is missing or not a well-formed image.
std::optional<PeImage> ReadPeImage(const std::string& path, std::string& error);
