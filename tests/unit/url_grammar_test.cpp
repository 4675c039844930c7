// The grammar of URL expressions where it differs from the standard
// library's: the web-compatibility forms browsers read in an expression
// without flags, and look-arounds. The expected verdicts are V8's (node 20);
// the pattern-judge layer asks V8 itself over thousands of random cases.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "patterns/automaton.h"
#include "patterns/look_around_matcher.h"
#include "patterns/program.h"

namespace {

constexpr size_t ROOM = 65536;
constexpr uint64_t BUDGET = 6000000;

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  return narrow;
}

// The outcome as the host's lists decide it: programs with look-arounds by
// the matcher that follows all instructions, the others by the automaton,
// which the other matcher must agree with.
MatchOutcome Decide(const std::wstring& expression, const std::wstring& url, uint64_t budget = BUDGET) {
  UrlProgram program;
  if (program.Append(expression, ROOM) != ExpressionFault::None) return MatchOutcome::DoesNotMatch;
  LookAroundMatcher matcher{UrlProgram(program)};
  uint64_t matcherBudget = budget;
  MatchOutcome followed = matcher.MatchesWhole(url, matcherBudget);
  if (program.UsesLookArounds()) return followed;
  UrlAutomaton automaton(std::move(program));
  MatchOutcome cached = automaton.MatchesWhole(url, budget);
  EXPECT_EQ(followed, cached) << Narrow(expression) << " on " << Narrow(url);
  return cached;
}

bool MatchesWhole(const std::wstring& expression, const std::wstring& url) {
  return Decide(expression, url) == MatchOutcome::Matches;
}

ExpressionFault FaultOf(const std::wstring& expression, size_t room = ROOM) {
  UrlProgram program;
  return program.Append(expression, room);
}

const std::wstring NUL(1, L'\0');

struct MatchRow {
  std::wstring expression;
  std::wstring url;
  bool matches;
};

void ExpectMatches(const std::vector<MatchRow>& rows) {
  for (const MatchRow& row : rows) {
    EXPECT_EQ(MatchesWhole(row.expression, row.url), row.matches) << Narrow(row.expression) << " on " << Narrow(row.url);
  }
}

TEST(UrlGrammar, WebCompatibleFormsMatchAsV8Does) {
  ExpectMatches({
      {LR"(.*ListId={.*}.*)", L"x?ListId={3F25}", true},
      {LR"(.*ListId={.*}.*)", L"ListId=3F", false},
      {LR"(.*/{guid}/.*)", L"http://a/{guid}/b", true},
      {LR"(a{,5})", L"a{,5}", true},
      {LR"(a{,5})", L"aaaaa", false},
      {LR"(a{1,)", L"a{1,", true},
      {LR"(}])", L"}]", true},
      {LR"(\c1)", L"\\c1", true},
      {LR"(\c1)", L"\u0011", false},
      {LR"([\c1])", L"\u0011", true},
      {LR"([\c1])", L"c", false},
      {LR"([\c_])", L"\u001f", true},
      {LR"([\c])", L"\\", true},
      {LR"([\c])", L"c", true},
      {LR"(\x4g)", L"x4g", true},
      {LR"(\u12)", L"u12", true},
      {LR"(\u{2})", L"uu", true},
      {LR"(\8)", L"8", true},
      {LR"(\18)", L"\u00018", true},
      {LR"((a)\10)", L"a\u0008", true},
      {LR"((a)\2)", L"a\u0002", true},
      {LR"(\01)", L"\u0001", true},
      {LR"(\01)", NUL + L"1", false},
      {LR"(\012)", L"\n", true},
      {LR"([\01])", L"\u0001", true},
      {LR"([\01])", L"1", false},
      {LR"(\08)", NUL + L"8", true},
      {LR"(\400)", L" 0", true},
      {LR"([\8])", L"8", true},
      {LR"([\B])", L"B", true},
      {LR"([\d-z])", L"5", true},
      {LR"([\d-z])", L"-", true},
      {LR"([\d-z])", L"z", true},
      {LR"([\d-z])", L"a", false},
      {LR"([a-\d])", L"-", true},
      {LR"([a-\d])", L"b", false},
      {LR"((?<n>a)b)", L"ab", true},
      {LR"(\k)", L"k", true},
  });
}

TEST(UrlGrammar, LookAroundsMatchAsV8Does) {
  ExpectMatches({
      {LR"((?=a)a)", L"a", true},
      {LR"((?!a).)", L"a", false},
      {LR"((?!a).)", L"b", true},
      {LR"(.*(?<=ab)c)", L"abc", true},
      {LR"(.*(?<=ab)c)", L"xbc", false},
      {LR"((?=.*x).*)", L"ax", true},
      {LR"((?=.*x).*)", L"ab", false},
      {LR"((?!.*x).*)", L"ax", false},
      {LR"((?!.*x).*)", L"ab", true},
      {LR"(x(?=a)*)", L"x", true},
      {LR"(x(?=a)+a)", L"xa", true},
      {LR"((?=(?<=a)b)..)", L"ab", false},
      {LR"(.(?=(?<=a)b).)", L"ab", true},
      {LR"(.(?=(?<=a)b).)", L"cb", false},
      {LR"(a(?=b(?!c)).*)", L"ab", true},
      {LR"(a(?=b(?!c)).*)", L"abc", false},
      {LR"(a(?=b(?!c)).*)", L"abd", true},
      {LR"(.*(?<!\.pdf))", L"x.pdf", false},
      {LR"(.*(?<!\.pdf))", L"x.doc", true},
      {LR"(\b(?=\w)\w+(?<=\w)\b)", L"word", true},
      {LR"(\b(?=\w)\w+(?<=\w)\b)", L"word-", false},
      {LR"((?:(?=a)a|b)*)", L"abab", true},
      {LR"(.*(?<=^https://[^/]*\.example)/.*)", L"https://a.example/x", true},
      {LR"(.*(?<=^https://[^/]*\.example)/.*)", L"https://a.example.evil/x", false},
  });
  UrlProgram program;
  ASSERT_EQ(program.Append(L"(?=a)a", ROOM), ExpressionFault::None);
  EXPECT_TRUE(program.UsesLookArounds());
  UrlProgram plain;
  ASSERT_EQ(plain.Append(L"a{,2}\\c1", ROOM), ExpressionFault::None);
  EXPECT_FALSE(plain.UsesLookArounds());
}

std::wstring Repeated(const std::wstring& text, size_t times) {
  std::wstring repeated;
  for (size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// Groups, look-arounds and repeats count together towards the deepest
// nesting taken.
TEST(UrlGrammar, NestingCountsGroupsLookAroundsAndRepeatsTogether) {
  EXPECT_EQ(FaultOf(Repeated(L"(?:", 50) + L"a" + Repeated(L")*", 50)), ExpressionFault::None);
  EXPECT_EQ(FaultOf(Repeated(L"(?:", 51) + L"a" + Repeated(L")*", 51)), ExpressionFault::NestedTooDeep);
  EXPECT_EQ(FaultOf(Repeated(L"(?=", 100) + Repeated(L")", 100)), ExpressionFault::None);
  EXPECT_EQ(FaultOf(Repeated(L"(?=", 101) + Repeated(L")", 101)), ExpressionFault::NestedTooDeep);
  EXPECT_EQ(FaultOf(Repeated(L"(?<=(", 50) + L"a" + Repeated(L"))", 50) + L"x"), ExpressionFault::None);
  EXPECT_EQ(FaultOf(L"(" + Repeated(L"(?<=(", 50) + L"a" + Repeated(L"))", 50) + L")x"), ExpressionFault::NestedTooDeep);
  EXPECT_EQ(FaultOf(L"a" + std::wstring(100, L'*')), ExpressionFault::None);
  EXPECT_EQ(FaultOf(L"(a)" + std::wstring(100, L'*')), ExpressionFault::NestedTooDeep);
}

// What a pattern adds to a program's cost is what it was allowed: its
// instructions and the ranges of its sets, each set once however repeated.
TEST(UrlGrammar, CostCountsInstructionsAndSetRangesWithinTheRoom) {
  const std::wstring expressions[] = {L"[ac]x", L"(?:[ac]|[^b]){5}", L"(?=[ab]c)..(?<!x)", L"\\d+\\.\\d*", L".*"};
  for (const std::wstring& expression : expressions) {
    UrlProgram measured;
    ASSERT_EQ(measured.Append(expression, ROOM), ExpressionFault::None) << Narrow(expression);
    size_t cost = measured.Cost();
    EXPECT_EQ(FaultOf(expression, cost), ExpressionFault::None) << Narrow(expression);
    EXPECT_EQ(FaultOf(expression, cost - 1), ExpressionFault::TooLarge) << Narrow(expression);
  }
  UrlProgram program;
  ASSERT_EQ(program.Append(L"[ac]x", ROOM), ExpressionFault::None);
  EXPECT_EQ(program.Cost(), 3u + 3u);  // two consuming and an accepting instruction; "a", "c" and "x"
  // A class of many ranges costs them, however few instructions it takes.
  std::wstring manyRanges = L"[";
  for (wchar_t unit = 0x100; unit < 0x100 + 4000; unit += 2) manyRanges += unit;
  manyRanges += L"]";
  EXPECT_EQ(FaultOf(manyRanges, 1000), ExpressionFault::TooLarge);
  EXPECT_EQ(FaultOf(manyRanges, 3000), ExpressionFault::None);
}

// Expressions whose compiling once grew with the product of their repeats,
// not with their text: each compiles in a moment and means what V8 says.
TEST(UrlGrammar, CompilingTakesTimeInProportionToTheText) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FaultOf(L"(){1000}{1000}{1000}{1000}{1000}"), ExpressionFault::None);
  EXPECT_EQ(FaultOf(Repeated(L"((){1000}){1000}", 940)), ExpressionFault::None);
  EXPECT_EQ(FaultOf(L"(?:a()()()()()()()()()(){1000}){60}"), ExpressionFault::None);
  EXPECT_EQ(FaultOf(L"(?:(?=a{1000}){1000}b){60}"), ExpressionFault::None);
  EXPECT_TRUE(MatchesWhole(L"(){1000}{1000}{1000}{1000}{1000}", L""));
  EXPECT_TRUE(MatchesWhole(L"(?:a()(){1000}){3}", L"aaa"));
  // Not a figure to meet, only far below the minutes these took.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Each look-around is a pass over the URL: a check pays for it from its
// budget, and a URL too long for the passes is refused before they start.
TEST(UrlGrammar, LookAroundPassesArePaidFromTheBudget) {
  std::wstring longUrl(2 * 1024 * 1024, L'a');
  EXPECT_EQ(Decide(Repeated(L"(?=", 100) + Repeated(L")", 100) + L"a*", longUrl), MatchOutcome::OverBudget);
  EXPECT_EQ(Decide(L"(?=a)(?!b)a*", longUrl, 100), MatchOutcome::OverBudget);
  EXPECT_EQ(Decide(L"(?=a)(?!b)a*", std::wstring(1000, L'a')), MatchOutcome::Matches);
  EXPECT_EQ(Decide(L".*(?<=a.*b).*", longUrl), MatchOutcome::OverBudget);
  EXPECT_EQ(Decide(L".*(?<=a.*b).*", L"xaxbx"), MatchOutcome::Matches);
}

}  // namespace
