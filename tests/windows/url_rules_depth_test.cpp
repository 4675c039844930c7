// URL patterns on the window thread's real stack: compiling recurses once per
// item and per group of an expression.
#include <gtest/gtest.h>

#include <string>

#include "notifications/url_rules.h"

namespace {

TEST(UrlRulesDepth, ExpressionsFromTheOptionsCannotOverflowTheStack) {
  // Long enough to overflow the stack if it were compiled: skipped.
  std::wstring literal(40000, L'a');
  EXPECT_FALSE(ExpressionMatchesWhole(literal, literal));
  EXPECT_FALSE(ExpressionMatchesWhole(L"", std::wstring(8000, L'(') + std::wstring(8000, L')')));

  // The longest one still compiled, at its deepest, matches as usual.
  EXPECT_TRUE(ExpressionMatchesWhole(L"", std::wstring(2048, L'(') + std::wstring(2048, L')')));
  std::wstring url = L"http://x/" + std::wstring(2074, L'a');
  EXPECT_TRUE(ExpressionMatchesWhole(url, PatternExpression(url)));
}

}  // namespace
