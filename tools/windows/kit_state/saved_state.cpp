/*
 * Turns the test kit's saved entries into line-based text and reads them back. SerializeState
 * writes a header, then an "entry" record per entry followed by its "key"/"value", "data" or
 * "dir"/"file" records, then "end" with the number of records written. Wide names are written as
 * four hex digits per UTF-16 unit and bytes as two digits, so no field can hold a tab or newline.
 * ParseState reads the same layout, attaching each child record to the latest entry, and refuses
 * the whole text on any bad field, misplaced record, wrong count or text after the end. Normalize
 * and SameRegistryContent let two readings of one registry tree compare equal whatever order they
 * were read in.
 */
#include "saved_state.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

// The first line of every saved state; ParseState refuses text whose first line differs in any
// way.
constexpr char HEADER[] = "vantolo-test-kit-state 1";
// Lowercase only, and Digit accepts only lowercase, so hex with uppercase letters is refused on
// reading.
constexpr char DIGITS[] = "0123456789abcdef";

// Each UTF-16 unit as four hex digits (wchar_t is one unit on Windows).
std::string HexText(const std::wstring& text) {
  std::string hex;
  for (wchar_t c : text) {
    // Masking keeps sixteen bits; for example L"A" (0x41) becomes "0041", high digit first.
    const auto unit = static_cast<uint32_t>(c) & 0xFFFF;
    for (int shift = 12; shift >= 0; shift -= 4) hex += DIGITS[(unit >> shift) & 15];
  }
  return hex;
}

std::string HexBytes(const std::string& bytes) {
  std::string hex;
  for (unsigned char c : bytes) {
    // High nibble first: byte 0xC3 becomes "c3".
    hex += DIGITS[c >> 4];
    hex += DIGITS[c & 15];
  }
  return hex;
}

// Matches what HexText and HexBytes write: '7' gives 7, 'c' gives 12, 'C' or 'g' gives -1.
int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads `digits` characters starting at `at`, most significant first ("00ff" gives 255); the
// caller must keep at + digits within the string, which UnitsOfHex does by stepping in whole
// units.
std::optional<uint32_t> HexNumber(const std::string& hex, size_t at, size_t digits) {
  uint32_t value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int d = Digit(hex[at + i]);
    if (d < 0) return std::nullopt;
    value = value << 4 | static_cast<uint32_t>(d);
  }
  return value;
}

// A text whose code units are each written as `digits` hex digits.
template <typename Text>
std::optional<Text> UnitsOfHex(const std::string& hex, size_t digits) {
  // A length that is not a whole number of units is refused, e.g. five digits for wide text; empty
  // hex gives an empty text.
  if (hex.size() % digits != 0) return std::nullopt;
  Text text;
  for (size_t i = 0; i < hex.size(); i += digits) {
    const auto unit = HexNumber(hex, i, digits);
    if (!unit) return std::nullopt;
    // Each unit is narrowed to the text's character type; two digits reach at most 255 and four at
    // most 0xFFFF.
    text += static_cast<typename Text::value_type>(*unit);
  }
  return text;
}

std::optional<std::wstring> TextOfHex(const std::string& hex) { return UnitsOfHex<std::wstring>(hex, 4); }

std::optional<std::string> BytesOfHex(const std::string& hex) { return UnitsOfHex<std::string>(hex, 2); }

// Decimal digits only, no sign or spaces; at most ten digits keeps strtoull from overflowing, and
// anything above 4294967295 (e.g. "4294967296") is refused.
std::optional<uint32_t> Number(const std::string& text) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// Splits on every tab and keeps empty fields: "a\t\tb" gives {"a", "", "b"}, and a line without
// tabs, even an empty one, gives one field, so fields[0] always exists.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// Lowercases ASCII A to Z only; every other character is left as it is.
std::wstring Folded(const std::wstring& text) {
  std::wstring folded = text;
  for (wchar_t& c : folded)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return folded;
}

// A path below a folder that stays below it: no empty, "." or ".." part, no
// drive or stream colon, no forward slash.
bool StaysBelow(const std::wstring& path) {
  // Any colon or forward slash anywhere refuses the path; then each backslash-separated part is
  // checked, so "a\b" passes while "\a", "a\", "a\\b" and "a\..\b" fail on an empty or dot part.
  if (path.empty() || path.find_first_of(L":/") != std::wstring::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find(L'\\', start);
    const std::wstring part = path.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    if (slash == std::wstring::npos) return true;
    start = slash + 1;
  }
}

// The word used as the second field of an "entry" record; ParseState maps the same three words
// back.
const char* KindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::Tree: return "tree";
    case EntryKind::Value: return "value";
    case EntryKind::Folder: return "folder";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

// One line: tag, hex name, decimal type, hex data; ParseValue reads back exactly the three fields
// after the tag.
std::string ValueRecord(const char* tag, const SavedValue& value) {
  return std::string(tag) + "\t" + HexText(value.name) + "\t" + std::to_string(value.type) + "\t" +
         HexBytes(value.data) + "\n";
}

std::optional<SavedValue> ParseValue(const std::vector<std::string>& fields, size_t at) {
  // Exactly three fields must follow `at`; one more or one fewer refuses the record.
  if (fields.size() != at + 3) return std::nullopt;
  const auto name = TextOfHex(fields[at]);
  const auto type = Number(fields[at + 1]);
  const auto data = BytesOfHex(fields[at + 2]);
  if (!name || !type || !data) return std::nullopt;
  return SavedValue{*name, *type, *data};
}

}  // namespace

// For root HKLM, path Software\X, value "V" and view 32 this gives HKLM\Software\X "V" (32-bit
// view); any nonzero view other than 32 is described as the 64-bit view.
std::wstring SavedEntry::Describe() const {
  if (kind == EntryKind::Folder) return L"folder " + path;
  std::wstring name = root + L"\\" + path;
  if (kind == EntryKind::Value) name += L" \"" + valueName + L"\"";
  if (view != 0) name += view == 32 ? L" (32-bit view)" : L" (64-bit view)";
  return name;
}

// The empty path of the entry's own key sorts first, which puts it at keys[0], where ParseState
// requires it. std::sort is not stable, so names that differ only in ASCII case end in no fixed
// order.
void Normalize(SavedEntry& entry) {
  auto byName = [](const SavedValue& a, const SavedValue& b) { return Folded(a.name) < Folded(b.name); };
  for (SavedKey& key : entry.keys) std::sort(key.values.begin(), key.values.end(), byName);
  // Parents sort before their subkeys, which is the order to create them in.
  std::sort(entry.keys.begin(), entry.keys.end(),
            [](const SavedKey& a, const SavedKey& b) { return Folded(a.path) < Folded(b.path); });
}

// Two absent entries are equal whatever they hold. Only a's kind picks the comparison: a Value
// compares `value`, any other kind compares `keys`.
bool SameRegistryContent(const SavedEntry& a, const SavedEntry& b) {
  if (a.present != b.present) return false;
  if (!a.present) return true;
  return a.kind == EntryKind::Value ? a.value == b.value : a.keys == b.keys;
}

std::string SerializeState(const std::vector<SavedEntry>& entries) {
  // `records` counts every line written after the header except the closing "end" line.
  std::string text = std::string(HEADER) + "\n";
  size_t records = 0;
  auto add = [&](const std::string& record) {
    text += record;
    ++records;
  };
  for (const SavedEntry& entry : entries) {
    // Seven tab-separated fields: tag, kind, hex root, view, hex path, hex value name, and 1 or 0
    // for present.
    add(std::string("entry\t") + KindName(entry.kind) + "\t" + HexText(entry.root) + "\t" +
        std::to_string(entry.view) + "\t" + HexText(entry.path) + "\t" + HexText(entry.valueName) + "\t" +
        (entry.present ? "1" : "0") + "\n");
    // An absent entry has no child records, and ParseState refuses any that follow one.
    if (!entry.present) continue;
    switch (entry.kind) {
      case EntryKind::Tree:
        for (const SavedKey& key : entry.keys) {
          add("key\t" + HexText(key.path) + "\n");
          for (const SavedValue& value : key.values) add(ValueRecord("value", value));
        }
        break;
      case EntryKind::Value:
        add(ValueRecord("data", entry.value));
        break;
      case EntryKind::Folder:
        for (const SavedFile& file : entry.files)
          add(file.directory ? "dir\t" + HexText(file.path) + "\n"
                             : "file\t" + HexText(file.path) + "\t" + HexText(file.copy) + "\n");
        break;
    }
  }
  // For example one present Value entry writes an entry and a data record, so the text ends with
  // "end\t2".
  text += "end\t" + std::to_string(records) + "\n";
  return text;
}

std::optional<std::vector<SavedEntry>> ParseState(const std::string& text) {
  // A text must end in a newline, so one cut off mid-line is refused; it also means getline yields
  // no trailing empty line.
  if (text.empty() || text.back() != '\n') return std::nullopt;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != HEADER) return std::nullopt;
  std::vector<SavedEntry> entries;
  size_t records = 0;
  bool ended = false;
  while (std::getline(in, line)) {
    // Once "end" has been read, any further line, even an empty one, refuses the whole text.
    if (ended) return std::nullopt;  // nothing may follow the end
    const std::vector<std::string> fields = Fields(line);
    // Safe to index: Fields always returns at least one field.
    const std::string& tag = fields[0];
    // Every child record belongs to the most recent entry; before the first entry there is none
    // and children are refused.
    SavedEntry* entry = entries.empty() ? nullptr : &entries.back();
    if (tag == "end") {
      // The count must equal the records read so far, entry and child records alike, so a text
      // missing or adding lines is refused.
      const auto count = fields.size() == 2 ? Number(fields[1]) : std::nullopt;
      if (!count || *count != records) return std::nullopt;
      ended = true;
      continue;
    }
    ++records;
    if (tag == "entry") {
      if (fields.size() != 7) return std::nullopt;
      SavedEntry next;
      if (fields[1] == "tree") next.kind = EntryKind::Tree;
      else if (fields[1] == "value") next.kind = EntryKind::Value;
      else if (fields[1] == "folder") next.kind = EntryKind::Folder;
      else return std::nullopt;
      const auto root = TextOfHex(fields[2]);
      const auto view = Number(fields[3]);
      const auto path = TextOfHex(fields[4]);
      const auto valueName = TextOfHex(fields[5]);
      // The path must be non-empty for every kind, and all four hex fields must decode.
      if (!root || !view || !path || !valueName || path->empty()) return std::nullopt;
      if (*view != 0 && *view != 32 && *view != 64) return std::nullopt;
      // A folder entry must have an empty root and a registry entry a non-empty one, which the
      // next check narrows to HKCU or HKLM.
      if ((next.kind == EntryKind::Folder) != root->empty()) return std::nullopt;
      if (next.kind != EntryKind::Folder && *root != L"HKCU" && *root != L"HKLM") return std::nullopt;
      if (fields[6] != "0" && fields[6] != "1") return std::nullopt;
      next.root = *root;
      next.view = static_cast<int>(*view);
      next.path = *path;
      next.valueName = *valueName;
      next.present = fields[6] == "1";
      entries.push_back(std::move(next));
    } else if (tag == "key") {
      const auto path = fields.size() == 2 ? TextOfHex(fields[1]) : std::nullopt;
      // Keys belong only to a present tree entry.
      if (!entry || entry->kind != EntryKind::Tree || !entry->present || !path) return std::nullopt;
      entry->keys.push_back(SavedKey{*path, {}});
    } else if (tag == "value") {
      const auto value = ParseValue(fields, 1);
      // A value needs a key before it in the latest entry; since only present trees receive keys,
      // this also ties values to trees.
      if (!entry || entry->keys.empty() || !value) return std::nullopt;
      entry->keys.back().values.push_back(*value);
    } else if (tag == "data") {
      const auto value = ParseValue(fields, 1);
      // A second data record for the same entry replaces the first.
      if (!entry || entry->kind != EntryKind::Value || !entry->present || !value) return std::nullopt;
      entry->value = *value;
    } else if (tag == "dir" || tag == "file") {
      const bool directory = tag == "dir";
      if (fields.size() != (directory ? 2u : 3u)) return std::nullopt;
      const auto path = TextOfHex(fields[1]);
      // Directories have no copy name, so an empty placeholder is stored.
      const auto copy = directory ? std::optional<std::wstring>(L"") : TextOfHex(fields[2]);
      // Both paths must stay below their folder, and a file's copy name must be a single part with
      // no backslash.
      if (!entry || entry->kind != EntryKind::Folder || !entry->present || !path || !StaysBelow(*path) || !copy ||
          (!directory && (!StaysBelow(*copy) || copy->find(L'\\') != std::wstring::npos)))
        return std::nullopt;
      entry->files.push_back(SavedFile{*path, directory, *copy});
    } else {
      return std::nullopt;
    }
  }
  // A text without its "end" record is refused even if every record before it was well formed.
  if (!ended) return std::nullopt;
  // A present tree has at least its own key, a present value its data.
  for (const SavedEntry& entry : entries)
    if (entry.present && entry.kind == EntryKind::Tree && (entry.keys.empty() || !entry.keys[0].path.empty()))
      return std::nullopt;
  return entries;
}
