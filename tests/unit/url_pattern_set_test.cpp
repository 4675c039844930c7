#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "atl/text.h"
#include "notifications/url_rules.h"
#include "patterns/automaton.h"
#include "patterns/class_sequence.h"
#include "patterns/literal_index.h"
#include "patterns/parser.h"
#include "patterns/pattern_set.h"
#include "patterns/required_literal.h"
#include "tests/library_matcher.h"

namespace {

std::vector<LiteralChoice> ChoicesOf(const std::wstring& expression) {
  SyntaxTree tree;
  EXPECT_EQ(ParseExpression(expression, MOST_INSTRUCTIONS_PER_PATTERN, tree), ExpressionFault::None) << expression;
  return RequiredLiteralChoices(tree);
}

// The choices written as "a|b c": literals of one choice joined by "|".
std::wstring Shown(const std::vector<LiteralChoice>& choices) {
  std::wstring shown;
  for (const LiteralChoice& choice : choices) {
    if (!shown.empty()) shown += L' ';
    for (size_t i = 0; i < choice.size(); ++i) shown += (i ? L"|" : L"") + choice[i];
  }
  return shown;
}

TEST(RequiredLiteralChoices, EachRunOfTheTopLevelSequenceAndEachAlternationWhoseBranchesAllHaveOne) {
  struct Case {
    const wchar_t* expression;
    const wchar_t* choices;
  };
  const Case cases[] = {
      {L".*://.*\\.host417\\.example/.*", L":// .host417.example/"},
      {L"https?://(www\\.)?site5\\.example\\.net/(app|admin)/.*", L"http :// site5.example.net/ admin|app /"},
      {L"http://a\\.example/x?", L"http://a.example/"},  // "x?" may be absent
      {L"(?:abc)+x", L"abc x"},
      {L"a(?:bc|bd)e", L"a bc|bd e"},
      {L"x[y]z", L"xyz"},
      {L"ab\\bcd", L"ab cd"},  // an assertion ends a run
      {L"a|b", L"a|b"},
      {L"a|b*", L""},  // a branch that may match nothing gives no choice
      {L"(?:a|(?:bc|d))x", L"a|bc|d x"},
      {L".*", L""},
      {L"", L""},
      {L"(?:abc)*", L""},
      {L"(?:abcd){0,3}xy", L"xy"},
      {L"x(?=.*abc)(?!.*def).*", L"x abc"},  // a positive look-around reads the URL too
      // A long run by its windows: both ends and evenly between.
      {L"0123456789abcdefghijklmnopqrstuvwxyz", L"0123456789abcdefghijklmnopqrstuv 456789abcdefghijklmnopqrstuvwxyz"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(ChoicesOf(c.expression)), c.choices) << c.expression;
  std::vector<LiteralChoice> windows = ChoicesOf(std::wstring(5000, L'a') + L"b");
  EXPECT_EQ(windows.size(), MOST_WINDOWS_PER_RUN);
  EXPECT_EQ(windows.back()[0], std::wstring(LONGEST_REQUIRED_LITERAL - 1, L'a') + L"b");
}

// Whatever the expression, every URL it matches holds a literal of each of
// its choices: checked with the library's matcher on expressions built from
// random pieces.
TEST(RequiredLiteralChoices, EveryMatchedUrlHoldsOneOfEach) {
  const wchar_t* pieces[] = {L"ab", L"a", L"b", L"(?:ab|b)", L"(?:ba)+", L"a?", L"b*", L".", L"(?:aab)", L"\\b", L"[ab]",
                             L"(?:a|ba|bb)", L"(?=ab)", L"(?!b)", L"(?:ab|b*)"};
  std::mt19937 random(11);
  for (int i = 0; i < 600; ++i) {
    std::wstring expression;
    for (int n = 1 + random() % 5; n > 0; --n) expression += pieces[random() % (sizeof pieces / sizeof *pieces)];
    std::vector<LiteralChoice> choices = ChoicesOf(expression);
    for (int j = 0; j < 30; ++j) {
      std::wstring url;
      for (int n = random() % 9; n > 0; --n) url += random() % 2 ? L'a' : L'b';
      if (!LibraryMatchesWhole(url, expression)) continue;
      for (const LiteralChoice& choice : choices) {
        bool held = std::any_of(choice.begin(), choice.end(),
                                [&](const std::wstring& literal) { return url.find(literal) != std::wstring::npos; });
        EXPECT_TRUE(held) << expression << " " << url << " " << Shown({choice});
      }
    }
  }
}

std::vector<uint32_t> Sorted(std::vector<uint32_t> found) {
  std::sort(found.begin(), found.end());
  return found;
}

TEST(LiteralIndex, FindsEachLiteralOnceWhereverItOccurs) {
  LiteralIndex index({L"he", L"she", L"his", L"hers", L"", L"he", L"x"});
  std::vector<uint32_t> found;
  index.Find(L"ushers and he, she, hehe", found);
  EXPECT_EQ(Sorted(found), (std::vector<uint32_t>{0, 1, 3}));  // the empty one and the second "he" never
  index.Find(L"this", found);
  EXPECT_EQ(found, (std::vector<uint32_t>{2}));
  index.Find(L"", found);
  EXPECT_TRUE(found.empty());
  LiteralIndex none(std::vector<std::wstring>{});
  none.Find(L"anything", found);
  EXPECT_TRUE(found.empty());
}

TEST(LiteralIndex, AgreesWithSearchingForEachLiteral) {
  std::mt19937 random(5);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::wstring> literals;
    for (int i = 0; i < 40; ++i) {
      std::wstring literal;
      for (int n = 1 + random() % 5; n > 0; --n) literal += L"abc\x4e00"[random() % 4];
      if (std::find(literals.begin(), literals.end(), literal) == literals.end()) literals.push_back(literal);
    }
    LiteralIndex index(literals);
    for (int t = 0; t < 20; ++t) {
      std::wstring text;
      for (int n = random() % 30; n > 0; --n) text += L"abcd\x4e00"[random() % 5];
      std::vector<uint32_t> expected;
      for (uint32_t i = 0; i < literals.size(); ++i) {
        if (text.find(literals[i]) != std::wstring::npos) expected.push_back(i);
      }
      std::vector<uint32_t> found;
      index.Find(text, found);
      EXPECT_EQ(Sorted(found), expected) << text.size();
    }
  }
}

// A site list as large as companies keep, with hosts that share parts, so
// that URLs hold several literals and near misses: the list decides exactly
// as its patterns one by one do, from the first URL on.
std::string SitePattern(int i) {
  std::string n = std::to_string(i);
  switch (i % 6) {
    case 0: return "*://*.host" + n + ".example/*";
    case 1: return "https://app" + n + ".corp.example/*";
    case 2: return "http://intranet-" + n + ".example.test:8080/legacy/*";
    case 3: return "*://portal" + n + ".example.org/app/page.aspx?id=*";
    case 4: return "r/https?://(www\\.)?site" + n + "\\.example\\.net/(app|admin)/.*";
    default: return "r/.*\\.cdn" + n + "\\.example\\.com(:\\d+)?/.*";
  }
}

std::wstring SiteUrl(std::mt19937& random, int patterns) {
  int kind = random() % 7;
  // Mostly a site of the list, now and then one past it.
  std::wstring n = std::to_wstring(6 * (random() % (patterns / 6 + 10)) + kind % 6);
  std::wstring url;
  switch (kind) {
    case 0: url = L"https://www.host" + n + L".example/"; break;
    case 1: url = L"https://app" + n + L".corp.example/x"; break;
    case 2: url = L"http://intranet-" + n + L".example.test:8080/legacy/a"; break;
    case 3: url = L"http://portal" + n + L".example.org/app/page.aspx?id=1"; break;
    case 4: url = L"https://site" + n + L".example.net/admin/"; break;
    case 5: url = L"https://s.cdn" + n + L".example.com:8443/lib.js"; break;
    default: url = L"http://app" + n + L".corp.example/x"; break;  // the wrong scheme
  }
  // Other sites' names in the query, and now and then a long URL (the
  // reference takes long over 64 KiB ones, which the benchmark times).
  url += L"?next=http://portal" + std::to_wstring(random() % patterns) + L".example.org/";
  if (random() % 10 == 0) url += std::wstring(8192, L'q');
  return url;
}

TEST(UrlPatternList, ThirtyThousandPatternsDecideExactlyFromTheFirstUrl) {
  const int count = 30000;
  Json::Value list(Json::arrayValue);
  std::vector<std::unique_ptr<UrlAutomaton>> alone;
  for (int i = 0; i < count; ++i) {
    list.append(SitePattern(i));
    UrlProgram program;
    ASSERT_EQ(program.Append(PatternExpression(WidenUtf8(SitePattern(i))), MOST_INSTRUCTIONS_PER_PATTERN),
              ExpressionFault::None);
    alone.push_back(std::make_unique<UrlAutomaton>(std::move(program)));
  }
  UnusedPatterns unused;
  UrlPatternList patterns(list, "exclusion-list", unused);
  EXPECT_EQ(unused.Count(), 0u);
  std::mt19937 random(3);
  int matched = 0;
  for (int u = 0; u < 60; ++u) {
    std::wstring url = SiteUrl(random, count);
    bool expected = false;
    for (const std::unique_ptr<UrlAutomaton>& automaton : alone) {
      uint64_t ample = uint64_t(1) << 40;
      if (automaton->MatchesWhole(url, ample) == MatchOutcome::Matches) {
        expected = true;
        break;
      }
    }
    matched += expected ? 1 : 0;
    EXPECT_EQ(patterns.Check(url), expected ? MatchOutcome::Matches : MatchOutcome::DoesNotMatch)
        << url.substr(0, 120);
  }
  EXPECT_GT(matched, 15);
  EXPECT_LT(matched, 55);
}

// The cases that went wrong when a long list's first states cost more than
// the whole budget: every check counted as no match.
TEST(UrlRules, LongListsDecideTheFirstNavigation) {
  Json::Value hosts(Json::arrayValue);
  for (int i = 0; i < 3000; ++i) hosts.append("*://*.host" + std::to_string(i) + ".example/*");
  Json::Value everything(Json::arrayValue);
  everything.append("*");
  std::wstring url = L"https://www.host417.example/" + std::wstring(900, L'p');
  UrlRules autoList(true, hosts, Json::Value(Json::arrayValue));
  EXPECT_FALSE(autoList.ShouldReturnToChrome(url));
  UrlRules exclusions(true, everything, hosts);
  EXPECT_TRUE(exclusions.ShouldReturnToChrome(url));
  EXPECT_FALSE(exclusions.ShouldReturnToChrome(L"https://www.host3001.example/"));
}

// A pattern whose check runs out of its bound sends the URL back to Chrome
// from either list, and the first such check is reported once.
TEST(UrlRules, UndecidedChecksSendTheUrlBackAndAreReportedOnce) {
  Json::Value hostile(Json::arrayValue);
  hostile.append("r/(a|b)*a(a|b){20}");
  Json::Value everything(Json::arrayValue);
  everything.append("*");
  std::mt19937 random(7);
  std::wstring url;
  while (url.size() < 60000) url += random() % 2 ? L'a' : L'b';
  url += std::wstring(21, L'b');  // no match: the automaton must read it all

  std::vector<std::string> reports;
  UrlRules inAuto(true, hostile, Json::Value(Json::arrayValue));
  inAuto.ReportUndecidedTo([&](const std::string& report) { reports.push_back(report); });
  EXPECT_TRUE(inAuto.ShouldReturnToChrome(url));
  EXPECT_TRUE(inAuto.ShouldReturnToChrome(url + L"b"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("autourl-list"), std::string::npos);
  EXPECT_NE(reports[0].find("no match"), std::string::npos);
  EXPECT_NE(reports[0].find(std::string(url.begin(), url.begin() + 40)), std::string::npos);
  EXPECT_LT(reports[0].size(), LONGEST_REPORTED_URL + 200);

  reports.clear();
  UrlRules inExclusions(true, everything, hostile);
  inExclusions.ReportUndecidedTo([&](const std::string& report) { reports.push_back(report); });
  EXPECT_TRUE(inExclusions.ShouldReturnToChrome(url));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("exclusion-list"), std::string::npos);
  EXPECT_NE(reports[0].find("a match"), std::string::npos);
  // A URL the pattern decides stays as before.
  EXPECT_FALSE(inExclusions.ShouldReturnToChrome(L"ab"));
}

// Sets of very many ranges: the automaton keeps only the transitions it met,
// and decides as the library does.
TEST(UrlAutomaton, SetsOfManyRangesDecideAsTheLibrary) {
  std::wstring manyRanges = L"[";
  for (wchar_t unit = 0x400; unit < 0x400 + 2 * 3000; unit += 2) manyRanges += unit;
  manyRanges += L"]";
  const std::wstring expressions[] = {manyRanges + L"+x", L".*a" + manyRanges + L"{3}", L"(?:" + manyRanges + L"|a)*b"};
  const std::wstring urls[] = {L"\x400\x402x", L"\x401x", L"za\x400\x404\x1000", L"za\x400\x404\x1001", L"aa\x400b",
                               L"\x403b", L"b"};
  for (const std::wstring& expression : expressions) {
    UrlProgram program;
    ASSERT_EQ(program.Append(expression, MOST_INSTRUCTIONS_PER_PATTERN), ExpressionFault::None);
    UrlAutomaton automaton(std::move(program));
    for (const std::wstring& url : urls) {
      uint64_t budget = LIST_CHECK_BUDGET;
      bool matches = automaton.MatchesWhole(url, budget) == MatchOutcome::Matches;
      EXPECT_EQ(matches, LibraryMatchesWhole(url, expression)) << url.size();
    }
    EXPECT_LT(automaton.StateBytes(), 64u * 1024);  // no row of thousands of classes per state
  }
}

// Character classes count against a list's limits: a list of huge classes
// stops taking patterns as one of as many instructions would.
TEST(UrlPatternList, CharacterClassesCountAgainstTheLimits) {
  std::string huge = "r/[";
  for (uint32_t unit = 0x800; unit < 0x800 + 2 * 20000; unit += 2) {
    huge += static_cast<char>(0xE0 | (unit >> 12));
    huge += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    huge += static_cast<char>(0x80 | (unit & 0x3F));
  }
  huge += "]";
  Json::Value list(Json::arrayValue);
  for (int i = 0; i < 200; ++i) list.append(huge + std::to_string(i));
  UnusedPatterns unused;
  UrlPatternList patterns(list, "autourl-list", unused);
  EXPECT_GT(unused.Count(), 80u);
  EXPECT_LE(patterns.Patterns().Cost(), MOST_INSTRUCTIONS_PER_LIST + MOST_INSTRUCTIONS_PER_PATTERN);
  EXPECT_EQ(unused.Named()[0].reason, "the patterns before it fill the list's automaton");
  EXPECT_TRUE(patterns.Matches(WidenUtf8("\xe0\xa0\x80") + L"0"));
}

}  // namespace

// Lists of runs of classes without a literal, such as ".*[a-m]{3}\d{2}.*",
// are matched a bit per item, many runs to a word: they decide as the
// library does one by one, line terminators, anchored ends and runs that
// share a word included.
TEST(SequenceMatcher, RunsOfClassesDecideAsTheLibrary) {
  const wchar_t* items[] = {L"[ab]", L"a", L"\\d", L"[^a]", L"b{2}", L"(?:a1)", L"[\\n1]", L"."};
  const wchar_t* sides[] = {L"", L".*", L"[\\s\\S]*"};
  std::mt19937 random(13);
  int matched = 0, sequences = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::wstring> expressions;
    UrlPatternSet set;
    for (int p = 0; p < 1 + static_cast<int>(random() % 12); ++p) {
      std::wstring expression = sides[random() % 3];
      for (int n = 1 + random() % 5; n > 0; --n) expression += items[random() % (sizeof items / sizeof *items)];
      expression += sides[random() % 3];
      SyntaxTree tree;
      ASSERT_EQ(ParseExpression(expression, MOST_INSTRUCTIONS_PER_PATTERN, tree), ExpressionFault::None);
      ClassSequence sequence;
      sequences += ClassSequenceOf(tree, sequence) ? 1 : 0;
      ASSERT_EQ(set.Add(expression, MOST_INSTRUCTIONS_PER_PATTERN), ExpressionFault::None);
      expressions.push_back(expression);
    }
    for (int u = 0; u < 20; ++u) {
      std::wstring url;
      for (int n = random() % 10; n > 0; --n) url += L"ab1\n"[random() % 4];
      bool expected = std::any_of(expressions.begin(), expressions.end(),
                                  [&](const std::wstring& expression) { return LibraryMatchesWhole(url, expression); });
      matched += expected ? 1 : 0;
      uint64_t budget = LIST_CHECK_BUDGET;
      EXPECT_EQ(set.MatchesWhole(url, budget), expected ? MatchOutcome::Matches : MatchOutcome::DoesNotMatch)
          << expressions[0] << " (" << expressions.size() << ") on " << url.size();
    }
  }
  EXPECT_GT(sequences, 1000);
  EXPECT_GT(matched, 1000);
  EXPECT_LT(matched, 5000);
}
