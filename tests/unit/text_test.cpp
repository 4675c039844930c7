#include "atl/text.h"

#include <gtest/gtest.h>

namespace {

struct NarrowCase {
  std::wstring wide;
  std::string utf8;
};

TEST(NarrowToUtf8, EncodesPairsAndReplacesWhatHasNoEncoding) {
  const NarrowCase cases[] = {
      {L"", ""},
      {L"http://a.example/", "http://a.example/"},
      {std::wstring{0xE9, 0x20AC}, "\xC3\xA9\xE2\x82\xAC"},
      // A pair is one character whatever the width of wchar_t.
      {std::wstring{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {std::wstring{L'a', 0xD83D}, "a\xEF\xBF\xBD"},
      {std::wstring{0xDE00, 0xD83D, L'b'}, "\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
      {std::wstring{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
  };
  for (const NarrowCase& c : cases) EXPECT_EQ(NarrowToUtf8(c.wide), c.utf8) << c.utf8;
  if (sizeof(wchar_t) == 4) EXPECT_EQ(NarrowToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
}

TEST(NarrowToUtf8, ReadsBackWhatWidenUtf8Read) {
  const std::string text = "x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80y";
  EXPECT_EQ(NarrowToUtf8(WidenUtf8(text)), text);
}

}  // namespace
