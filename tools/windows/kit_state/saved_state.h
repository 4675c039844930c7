#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the test kit saves of the user's machine before the tests change it,
// and its file: plain text, one record a line, every name and byte hex-coded
// so that no key name, value or path can break a line. The file ends with a
// count of its records, so that a file cut short is refused rather than
// restored in part.

struct SavedValue {
  std::wstring name;
  uint32_t type = 0;
  std::string data;
  bool operator==(const SavedValue& other) const {
    return name == other.name && type == other.type && data == other.data;
  }
};

struct SavedKey {
  std::wstring path;  // below the entry's key; empty for the key itself
  std::vector<SavedValue> values;
  bool operator==(const SavedKey& other) const { return path == other.path && values == other.values; }
};

struct SavedFile {
  std::wstring path;  // below the entry's folder
  bool directory = false;
  std::wstring copy;  // the copy's name in the saved state's folder; files only
};

enum class EntryKind { Tree, Value, Folder };

struct SavedEntry {
  EntryKind kind = EntryKind::Tree;
  std::wstring root;  // "HKCU" or "HKLM"; empty for a folder
  int view = 0;       // 32 or 64 on 64-bit Windows, 0 where there is one view
  std::wstring path;  // the key, or the folder
  std::wstring valueName;
  bool present = false;
  std::vector<SavedKey> keys;    // Tree: the key and all below it
  SavedValue value;              // Value
  std::vector<SavedFile> files;  // Folder: its folders and files

  // A readable name for messages.
  std::wstring Describe() const;
};

// Puts keys and values into one order (by name, ignoring ASCII case), so that
// two readings of the same tree compare equal.
void Normalize(SavedEntry& entry);
// Whether two registry entries hold the same keys and values.
bool SameRegistryContent(const SavedEntry& a, const SavedEntry& b);

std::string SerializeState(const std::vector<SavedEntry>& entries);
// nullopt when the text is not a whole saved state.
std::optional<std::vector<SavedEntry>> ParseState(const std::string& text);
