// URL patterns on a real Windows stack and with 16-bit wchar_t: nothing that
// the options carry may overflow the stack, however deep or long it is.
#include <gtest/gtest.h>

#include <string>

#include "notifications/url_rules.h"

namespace {

TEST(UrlRulesDepth, ExpressionsFromTheOptionsCannotOverflowTheStack) {
  EXPECT_FALSE(ExpressionMatchesWhole(L"", std::wstring(32768, L'(') + std::wstring(32768, L')')));
  EXPECT_FALSE(ExpressionMatchesWhole(L"", L"(){20000}"));
  EXPECT_FALSE(ExpressionMatchesWhole(L"", L"a" + std::wstring(30000, L'*')));

  // The deepest nesting taken, and a long literal, match as usual.
  EXPECT_TRUE(ExpressionMatchesWhole(L"", std::wstring(100, L'(') + std::wstring(100, L')')));
  std::wstring url = L"http://x/" + std::wstring(2074, L'a');
  EXPECT_TRUE(ExpressionMatchesWhole(url, PatternExpression(url)));
}

// Without a flag the grammar reads UTF-16 code units, so a character outside
// the first plane is two of them.
TEST(UrlRulesDepth, ExpressionsReadUtf16CodeUnits) {
  EXPECT_TRUE(ExpressionMatchesWhole(L"\U0001F600", L".."));
  EXPECT_FALSE(ExpressionMatchesWhole(L"\U0001F600", L"."));
  EXPECT_TRUE(ExpressionMatchesWhole(L"\U0001F600", L"\\ud83d\\ude00"));
}

}  // namespace
