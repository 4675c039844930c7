#include "notifications/url_rules.h"

#include "commands/options.h"

#include <gtest/gtest.h>

#include "atl/text.h"

namespace {

UrlRules RulesOf(const std::string& optionsText) {
  Json::Value value;
  EXPECT_TRUE(Json::Reader().parse(optionsText, value)) << optionsText;
  Options options;
  options.Store(value);
  return UrlRulesOf(options);
}

TEST(UrlRules, PatternExpressions) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* expression;
  };
  const Case cases[] = {
      {L"*", L".*"},
      {L"*.pdf", L".*\\.pdf"},
      {L"*intranet*", L".*intranet.*"},
      {L"r/.*\\.PDF", L".*\\.PDF"},
      {L"r/", L""},
      {L"a.b/r/c", L"a\\.b/r/c"},
  };
  for (const Case& c : cases) EXPECT_EQ(PatternExpression(c.pattern), c.expression) << c.pattern;
}

TEST(UrlRules, WholeUrlCaseSensitiveMatches) {
  struct Case {
    const char* pattern;
    const wchar_t* url;
    bool matches;
  };
  const Case cases[] = {
      {"*", L"http://any.example/", true},
      {"*.pdf", L"http://x/doc.pdf", true},
      {"*.pdf", L"http://x/docxpdf", false},  // the dot is literal
      {"*.PDF", L"http://x/doc.pdf", false},
      {"*intranet*", L"http://intranet.corp/", true},
      {"intranet.corp", L"intranet.corp", true},
      {"intranet.corp", L"http://intranet.corp", false},  // no star: the whole URL
      {"http://a.example/x?", L"http://a.example/", true},  // "?" makes the x optional
      {"http://a.example/x?", L"http://a.example/x?", false},
      {"r/.*\\.PDF", L"http://x/A.PDF", true},
      {"r/.*\\.PDF", L"http://x/a.pdf", false},
      {"r/", L"", true},
      {"r/", L"http://x/", false},
      {"http://x/r/*", L"http://x/r/y", true},
      {"r/(a)\\1", L"aa", false},  // back-references are not run: they can take exponential time
      {"r/[a-", L"[a-", false},   // not a valid expression: matches nothing
      {"*[", L"http://x/[", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpressionMatchesWhole(c.url, PatternExpression(WidenUtf8(c.pattern))), c.matches) << c.pattern;
  }
}

TEST(UrlRules, DecisionOverTheLists) {
  struct Case {
    const char* options;
    const wchar_t* url;
    bool returns;
  };
  const Case cases[] = {
      {R"({})", L"http://x/", false},
      {R"({"only-auto-urls":false,"autourl-list":[]})", L"http://x/", false},
      {R"({"only-auto-urls":true})", L"http://x/", true},
      {R"({"only-auto-urls":true,"autourl-list":"*"})", L"http://x/", true},
      {R"({"only-auto-urls":true,"autourl-list":[]})", L"javascript:void(0)", false},
      {R"({"only-auto-urls":true,"autourl-list":[]})", L"JavaScript:void(0)", true},
      {R"({"only-auto-urls":true,"autourl-list":["*intranet*"]})", L"http://intranet/", false},
      {R"({"only-auto-urls":true,"autourl-list":["*intranet*"]})", L"http://internet/", true},
      {R"({"only-auto-urls":true,"autourl-list":["*intranet*"],"exclusion-list":["*/admin*"]})",
       L"http://intranet/admin", true},
      {R"({"only-auto-urls":true,"autourl-list":["*intranet*"],"exclusion-list":["*/admin*"]})",
       L"http://internet/admin", true},
      {R"({"only-auto-urls":true,"autourl-list":[1,null,"r/(",{"a":1},"*intranet*"]})", L"http://intranet/", false},
      // The switch read the way options always were: non-empty text or a non-zero number is on.
      {R"({"only-auto-urls":"yes"})", L"http://x/", true},
      {R"({"only-auto-urls":""})", L"http://x/", false},
      {R"({"only-auto-urls":2})", L"http://x/", true},
      {R"({"only-auto-urls":0})", L"http://x/", false},
      {R"({"only-auto-urls":[0]})", L"http://x/", true},
      {R"({"only-auto-urls":{}})", L"http://x/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(RulesOf(c.options).ShouldReturnToChrome(c.url), c.returns) << c.options;
}

TEST(UrlRules, NonAsciiPatternsMatchTheirUrl) {
  UrlRules rules = RulesOf(R"({"only-auto-urls":true,"autourl-list":["*bücher*"]})");
  EXPECT_FALSE(rules.ShouldReturnToChrome(L"http://b\u00fccher.example/"));
  EXPECT_TRUE(rules.ShouldReturnToChrome(L"http://bucher.example/"));
}

// A page can navigate to a data: URL of megabytes; matching it must not
// overflow the window thread's stack.
TEST(UrlRules, VeryLongUrlMatchesWithoutDeepRecursion) {
  std::wstring url = L"data:text/html," + std::wstring(4 * 1024 * 1024, L'a');
  EXPECT_TRUE(ExpressionMatchesWhole(url, PatternExpression(L"data:*")));
  EXPECT_FALSE(ExpressionMatchesWhole(url, PatternExpression(L"*b")));
}

// Back-references would need the backtracking matcher, which takes
// exponential time on expressions like this one.
TEST(UrlRules, BackReferencesNeverStallTheWindowThread) {
  EXPECT_FALSE(ExpressionMatchesWhole(std::wstring(40, L'a'), L"(a*)*\\1b"));
}

// Found by fuzzing: the library reads repeat counts and back-reference
// numbers with signed overflow; such an expression matches nothing, while
// long digit runs that are plain text still match.
TEST(UrlRules, CountsTooLongToReadMatchNothing) {
  const std::wstring many(12, L'a');
  EXPECT_FALSE(ExpressionMatchesWhole(many, L"a{99999999999999999999}"));
  EXPECT_FALSE(ExpressionMatchesWhole(many, L"a{1,55555555555555555555}"));
  EXPECT_FALSE(ExpressionMatchesWhole(many, L"(a)\\12345678901234567890"));
  EXPECT_TRUE(ExpressionMatchesWhole(many, L"a{000000012}"));
  EXPECT_TRUE(ExpressionMatchesWhole(L"http://x/12345678901234567890", L"http://x/12345678901234567890"));
  EXPECT_TRUE(ExpressionMatchesWhole(L"{12345678901234567890}", L"\\{12345678901234567890\\}"));
}

TEST(Utf8Text, WidensWellFormedAndReplacesBrokenSequences) {
  EXPECT_EQ(WidenUtf8("a\xC3\xBC"), L"a\u00fc");
  EXPECT_EQ(WidenUtf8("\xE2\x82\xAC"), L"\u20ac");
  EXPECT_EQ(WidenUtf8("\xF0\x9F\x98\x80").size(), sizeof(wchar_t) == 2 ? 2u : 1u);
  EXPECT_EQ(WidenUtf8("\xC3"), L"\uFFFD");
  EXPECT_EQ(WidenUtf8("\xC0\x80x"), L"\uFFFDx");
  EXPECT_EQ(WidenUtf8("\xC3(x"), L"\uFFFD(x");
  EXPECT_EQ(WidenUtf8("\xED\xA0\x80"), L"\uFFFD");  // a surrogate is not a character
}

}  // namespace
