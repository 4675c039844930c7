#include "tools/windows/kit_state/saved_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every kind of entry, with names and bytes that would break a line-based
// file if written as they stand.
std::vector<SavedEntry> Sample() {
  SavedEntry tree;
  tree.kind = EntryKind::Tree;
  tree.root = L"HKCU";
  tree.view = 32;
  tree.path = L"Software\\Vantolo";
  tree.present = true;
  tree.keys = {
      SavedKey{L"", {SavedValue{L"", 1, std::string("a\0b", 3)}, SavedValue{L"Zoom\tFactor", 4, "\x7b\0\0\0"}}},
      SavedKey{L"sub\nkey", {SavedValue{L"line\r\nbreak", 3, std::string(300, '\xff')}}},
  };
  SavedEntry absent;
  absent.kind = EntryKind::Tree;
  absent.root = L"HKLM";
  absent.path = L"SOFTWARE\\Policies\\Vantolo";
  SavedEntry value;
  value.kind = EntryKind::Value;
  value.root = L"HKCU";
  value.view = 64;
  value.path = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  value.valueName = L"Local AppData";
  value.present = true;
  value.value = SavedValue{L"Local AppData", 2, "%\0L\0"};
  SavedEntry folder;
  folder.kind = EntryKind::Folder;
  folder.path = L"C:\\Users\\\u00e9l\u00e8ve\\AppData\\Local\\Vantolo";
  folder.present = true;
  folder.files = {SavedFile{L"7.7.1.0", true, L""}, SavedFile{L"7.7.1.0\\vantolohelper.exe", false, L"f1"}};
  return {tree, absent, value, folder};
}

void ExpectSame(const std::vector<SavedEntry>& a, const std::vector<SavedEntry>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].kind, b[i].kind);
    EXPECT_EQ(a[i].root, b[i].root);
    EXPECT_EQ(a[i].view, b[i].view);
    EXPECT_EQ(a[i].path, b[i].path);
    EXPECT_EQ(a[i].valueName, b[i].valueName);
    EXPECT_TRUE(SameRegistryContent(a[i], b[i])) << i;
    ASSERT_EQ(a[i].files.size(), b[i].files.size());
    for (size_t f = 0; f < a[i].files.size(); ++f) {
      EXPECT_EQ(a[i].files[f].path, b[i].files[f].path);
      EXPECT_EQ(a[i].files[f].directory, b[i].files[f].directory);
      EXPECT_EQ(a[i].files[f].copy, b[i].files[f].copy);
    }
  }
}

TEST(KitSavedStateTest, EveryNameAndByteComesBackAsSaved) {
  const std::string text = SerializeState(Sample());
  const auto parsed = ParseState(text);
  ASSERT_TRUE(parsed.has_value());
  ExpectSame(*parsed, Sample());
}

// A file cut short anywhere (a save interrupted before its marker, a
// damaged disk) is never taken for a whole state: restoring part of it
// would delete the keys it lacks.
TEST(KitSavedStateTest, EveryShortenedFileIsRefused) {
  const std::string text = SerializeState(Sample());
  for (size_t length = 0; length < text.size(); ++length)
    EXPECT_FALSE(ParseState(text.substr(0, length)).has_value()) << "cut at " << length;
}

TEST(KitSavedStateTest, MalformedRecordsAreRefused) {
  const std::string header = "vantolo-test-kit-state 1\n";
  const std::string folder = "entry\tfolder\t\t0\t0043\t\t1\n";  // folder "C"
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"another header", "vantolo-test-kit-state 2\nend\t0\n"},
      {"a record after the end", header + "end\t0\n" + folder},
      {"a wrong count", header + folder + "end\t2\n"},
      {"an unknown record", header + "other\t1\nend\t1\n"},
      {"an unknown root", header + "entry\ttree\t0048004b00430052\t0\t0061\t\t0\nend\t1\n"},
      {"an unknown view", header + "entry\ttree\t0048004b00430055\t16\t0061\t\t0\nend\t1\n"},
      {"a present tree without its own key", header + "entry\ttree\t0048004b00430055\t0\t0061\t\t1\nend\t1\n"},
      {"a value outside a tree", header + "value\t\t1\t00\nend\t1\n"},
      {"odd hex", header + "entry\ttree\t0048004b0043005\t0\t0061\t\t0\nend\t1\n"},
      {"upper-case hex", header + "entry\ttree\t0048004B00430055\t0\t0061\t\t0\nend\t1\n"},
      {"a file that climbs out", header + folder + "file\t002e002e005c0078\t00660031\nend\t2\n"},
      {"a file on another drive", header + folder + "file\t0044003a0078\t00660031\nend\t2\n"},
      {"a copy in a subfolder", header + folder + "file\t0078\t0061005c0062\nend\t2\n"},
      {"a file of an absent folder", header + "entry\tfolder\t\t0\t0043\t\t0\nfile\t0078\t00660031\nend\t2\n"},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseState(c.text).has_value()) << c.what;
  EXPECT_TRUE(ParseState(header + folder + "file\t0078\t00660031\nend\t2\n").has_value()) << "the valid base";
}

TEST(KitSavedStateTest, ReadingsInAnotherOrderCompareEqual) {
  SavedEntry first = Sample()[0];
  SavedEntry second = first;
  std::swap(second.keys[0], second.keys[1]);
  std::swap(second.keys[1].values[0], second.keys[1].values[1]);
  Normalize(first);
  Normalize(second);
  EXPECT_TRUE(SameRegistryContent(first, second));
  EXPECT_TRUE(first.keys[0].path.empty()) << "the key itself comes first";
  second.keys[1].values[0].data += "x";
  EXPECT_FALSE(SameRegistryContent(first, second));
}

}  // namespace
