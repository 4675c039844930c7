#include "patterns/program.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "patterns/automaton.h"
#include "patterns/look_around_matcher.h"
#include "notifications/url_rules.h"
#include "tests/library_matcher.h"

namespace {


ExpressionFault FaultOf(const std::wstring& expression) {
  UrlProgram program;
  return program.Append(expression, MOST_INSTRUCTIONS_PER_PATTERN);
}

TEST(UrlExpression, OrdinaryPatternsDecideAsTheLibraryDid) {
  const std::vector<std::wstring> patterns = {
      L"*", L"*.pdf", L"*intranet*", L"*://intranet.example/*", L"intranet.example", L"https?://a.example/*",
      L"http://*.corp.example/*", L"*/admin*", L"http://x/a+*", L"http://[a-c]*.example/*",
      L"r/https://[a-z]+\\.example/.*", L"r/.*\\.PDF", L"r/https?://(www\\.)?example\\.(com|org)/.*",
      L"r/^https?://[^/]+/(app|portal)(/.*)?$", L"r/.*\\bsap\\b.*", L"r/.*\\Bap.*", L"r/http://\\d{1,3}(\\.\\d{1,3}){3}/.*",
      L"r/\\w+://\\w+(\\.\\w+)*/?", L"r/(?:.*)?x.*", L"r/[^:]*:.*", L"r/.*[?&]id=\\d+.*", L"r/.*a{2,}.*",
      L"r/.*(a|b){0,2}c", L"r/(|x)http.*", L"r/", L"r/[]", L"r/[^]*", L"r/a{2}{2}.*", L"r/.*\\x41.*",
      L"r/.*\\u0041.*", L"r/.*[\\-\\]].*", L"r/.*[a-].*", L"r/\\s*http.*", L"r/.*\\S", L"r/.*?x.*?",
      L"r/[", L"r/(", L"r/a{2,1}", L"r/*a", L"r/(a)\\1", L"r/^*a",
  };
  const std::vector<std::wstring> urls = {
      L"", L"http://intranet.example/", L"http://intranet.example", L"https://a.example/x.pdf",
      L"http://a.example/x.PDF", L"http://www.corp.example/p?id=42&x=1", L"https://www.example.org/",
      L"https://portal/app/x", L"http://10.0.0.1/", L"http://x/aa", L"http://sap/x", L"http://bsapb/",
      L"http://x/admin/y", L"xhttp://", L"AA", L"http://x/-", L"http://x/]", L"  http", L"http://b.example/q",
  };
  for (const std::wstring& pattern : patterns) {
    std::wstring expression = PatternExpression(pattern);
    for (const std::wstring& url : urls) {
      EXPECT_EQ(ExpressionMatchesWhole(url, expression), LibraryMatchesWhole(url, expression))
          << std::string(pattern.begin(), pattern.end()) << " on " << std::string(url.begin(), url.end());
    }
  }
}

// Random expressions from pieces whose meaning the library shares, against
// random URLs of a few characters.
TEST(UrlExpression, RandomExpressionsDecideAsTheLibraryDid) {
  const std::vector<std::wstring> pieces = {
      L"a", L"b", L"/", L".", L"*", L"+", L"?", L"|", L"(", L")", L"(?:", L"[ab]", L"[^a]", L"[a-c]", L"^", L"$",
      L"\\b", L"\\B", L"\\d", L"\\w", L"\\W", L"\\.", L"{2}", L"{0,2}", L"{1,}", L"1", L"*?", L"[]", L"\\s",
  };
  const std::wstring alphabet = L"ab/1. ";
  std::mt19937 random(20261213);
  int compared = 0;
  int matched = 0;
  for (int round = 0; round < 10000; ++round) {
    std::wstring expression;
    int length = std::uniform_int_distribution<int>(0, 8)(random);
    for (int i = 0; i < length; ++i) {
      expression += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
    }
    for (int u = 0; u < 6; ++u) {
      std::wstring url;
      int urlLength = std::uniform_int_distribution<int>(0, 7)(random);
      for (int i = 0; i < urlLength; ++i) {
        url += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(random)];
      }
      ASSERT_EQ(ExpressionMatchesWhole(url, expression), LibraryMatchesWhole(url, expression))
          << std::string(expression.begin(), expression.end()) << " on \"" << std::string(url.begin(), url.end())
          << "\"";
      ++compared;
      if (LibraryMatchesWhole(url, expression)) ++matched;
    }
  }
  EXPECT_EQ(compared, 60000);
  // Both answers come up often enough for the comparison to mean something.
  EXPECT_GT(matched, 1000);
  EXPECT_LT(matched, 59000);
}

TEST(UrlExpression, WhyAnExpressionIsNotUsed) {
  struct Case {
    std::wstring expression;
    ExpressionFault fault;
  };
  const Case cases[] = {
      {L"a{1000}", ExpressionFault::None},
      {L"(){20000}", ExpressionFault::RepeatTooLarge},
      {L"(?:){30000}", ExpressionFault::RepeatTooLarge},
      {L"a{99999999999999999999}", ExpressionFault::RepeatTooLarge},
      {L"(a)\\1", ExpressionFault::BackReference},
      {L"[[:alpha:]]", ExpressionFault::Invalid},
      {L"a)", ExpressionFault::Invalid},
      {L"a\\", ExpressionFault::Invalid},
      {std::wstring(100, L'(') + std::wstring(100, L')'), ExpressionFault::None},
      {std::wstring(101, L'(') + std::wstring(101, L')'), ExpressionFault::NestedTooDeep},
      {L"a" + std::wstring(101, L'*'), ExpressionFault::NestedTooDeep},
      {L"(?:a{1000}){1000}", ExpressionFault::TooLarge},
      {L"((((a{1000}){1000}){1000}){1000}){1000}", ExpressionFault::TooLarge},
      // Refused by V8 as well (its verdicts, node 20).
      {L"{1}", ExpressionFault::Invalid},
      {L"x{2,1}", ExpressionFault::Invalid},
      {L"(?<=a)*", ExpressionFault::Invalid},
      {L"(?<!a)+", ExpressionFault::Invalid},
      {L"\\b*", ExpressionFault::Invalid},
      {L"(?<1a>x)", ExpressionFault::Invalid},
      {L"(?<n>a)(?<n>b)", ExpressionFault::Invalid},
      {L"(?<n>a)\\k<m>", ExpressionFault::Invalid},
      {L"(?<n>a)\\k", ExpressionFault::Invalid},
      {L"(?<n>a)[\\k]", ExpressionFault::Invalid},
      {L"[z-a]", ExpressionFault::Invalid},
      {L"(?x)", ExpressionFault::Invalid},
      {L"(?<n>a", ExpressionFault::Invalid},
      // Taken by V8, refused here (the protocol page lists them), with
      // "(a)\\1" and "[[:alpha:]]" above.
      {L"(?<n>a)\\k<n>", ExpressionFault::BackReference},
      {L"\\k<n>(?<n>a)", ExpressionFault::BackReference},
      {L"a{1001}", ExpressionFault::RepeatTooLarge},
      // Taken by both.
      {L"(?=a)*", ExpressionFault::None},
      {L"\\k<n>", ExpressionFault::None},
      {L"(?<$_1>x)", ExpressionFault::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FaultOf(c.expression), c.fault) << std::string(c.expression.begin(), c.expression.end());
  }
}

TEST(UrlExpression, EscapesAndClassesMeanWhatTheGrammarSays) {
  struct Case {
    const wchar_t* expression;
    std::wstring url;
    bool matches;
  };
  const Case cases[] = {
      {L"\\cJ", L"\n", true},
      {L"\\u00fc", L"\u00fc", true},
      {L"\\s", L"\u00a0", true},
      {L"\\s", L"\u3000", true},
      {L"\\w", L"\u00fc", false},  // word characters are ASCII only
      {L".", L"\u2028", false},
      {L".", L"\r", false},
      {L"[^a]", L"\n", true},
      {L"\\0", std::wstring(1, L'\0'), true},
      {L"[\\b]", L"\b", true},
      {L"x\\b", L"x", true},
      {L"\u00fc\\b", L"\u00fc", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpressionMatchesWhole(c.url, c.expression), c.matches) << c.expression;
}

// Runs `work` on a thread with a stack no larger than the window thread's.
void OnSmallStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1 << 20), 0);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Patterns that overflowed the stack or took seconds per navigation, and
// URLs up to the longest Chrome takes: each check ends within its budget.
TEST(UrlExpression, HostilePatternsEndOnASmallStack) {
  const std::vector<std::wstring> hostile = {
      L"(){20000}",
      L"(?:){30000}",
      L"(){1000}",
      L"((){1000}){1000}",
      L"(){1000}{1000}{1000}{1000}{1000}",
      L"(?:(?:)*){1000}",
      L"(.*)*x",
      L"(.*.*)*=x",
      L"(a|b)*a(a|b){20}",
      L"(a|aa)*b",
      std::wstring(32768, L'(') + std::wstring(32768, L')'),
      std::wstring(65536, L'a'),
      std::wstring(20000, L'[') ,
  };
  std::wstring longUrl = L"http://x/?" + std::wstring(2 * 1024 * 1024 - 10, L'a');
  for (size_t i = 0; i < longUrl.size(); i += 7) longUrl[i] = L'b';
  std::vector<bool> done(hostile.size(), false);
  OnSmallStack([&] {
    for (size_t i = 0; i < hostile.size(); ++i) {
      ExpressionMatchesWhole(L"http://x/a", hostile[i]);
      ExpressionMatchesWhole(longUrl, hostile[i]);
      done[i] = true;
    }
  });
  for (size_t i = 0; i < hostile.size(); ++i) EXPECT_TRUE(done[i]) << i;
  // Empty groups repeated a thousand times are still the empty expression.
  EXPECT_TRUE(ExpressionMatchesWhole(L"", L"((){1000}){1000}"));
  EXPECT_TRUE(ExpressionMatchesWhole(L"x", L"(?:(?:)*){1000}x"));
}

TEST(UrlExpression, ACheckPastItsBudgetCountsAsNoMatchAndSpendsNoMore) {
  UrlProgram program;
  ASSERT_EQ(program.Append(L"(a|b)*a(a|b){20}", MOST_INSTRUCTIONS_PER_PATTERN), ExpressionFault::None);
  UrlAutomaton automaton(std::move(program));
  std::mt19937 random(7);
  std::wstring url;
  for (int i = 0; i < 200000; ++i) url += random() % 2 ? L'a' : L'b';
  url[url.size() - 21] = L'a';  // a match, if the automaton read to the end
  uint64_t budget = 100000;
  EXPECT_EQ(automaton.MatchesWhole(url, budget), UrlAutomaton::Outcome::OverBudget);
  EXPECT_EQ(budget, 0u);
  // The same expression on a short URL decides as usual, and its states stay
  // within the memory limit whatever it met before.
  uint64_t ample = LIST_CHECK_BUDGET;
  EXPECT_EQ(automaton.MatchesWhole(L"a" + std::wstring(20, L'b'), ample), UrlAutomaton::Outcome::Matches);
  EXPECT_EQ(automaton.MatchesWhole(std::wstring(21, L'b'), ample), UrlAutomaton::Outcome::DoesNotMatch);
  EXPECT_LE(automaton.StateBytes(), UrlAutomaton::STATE_BYTES_LIMIT + (1 << 20));
}

TEST(UrlExpression, OneAutomatonAnswersForEveryPatternOfAList) {
  UnusedPatterns unused;
  Json::Value list(Json::arrayValue);
  for (const char* pattern : {"*.pdf", "r/(", "r/(?:){30000}", "*://intranet.example/*", "r/(a)\\1"}) list.append(pattern);
  UrlPatternList patterns(list, "autourl-list", unused);
  EXPECT_TRUE(patterns.Matches(L"http://a/x.pdf"));
  EXPECT_TRUE(patterns.Matches(L"http://intranet.example/a"));
  EXPECT_FALSE(patterns.Matches(L"http://intranet.example"));
  ASSERT_EQ(unused.Count(), 3u);
  const std::vector<UnusedPattern>& named = unused.Named();
  EXPECT_EQ(named[0].pattern, "r/(");
  EXPECT_EQ(named[0].reason, "not a valid expression");
  EXPECT_EQ(named[1].reason, "a repeat count over 1000");
  EXPECT_EQ(named[2].reason, "back-references are not supported");
  EXPECT_EQ(named[2].list, "autourl-list");
}

TEST(UrlExpression, ListsStopTakingPatternsAtTheirSize) {
  UnusedPatterns unused;
  Json::Value list(Json::arrayValue);
  // Each about 60000 instructions: 34 fit, the 35th does not.
  for (int i = 0; i < 35; ++i) list.append("r/y|(?:x{600}){100}");
  list.append("*small*");
  list.append(std::string(LONGEST_PATTERN + 1, 'a'));
  UrlPatternList patterns(list, "exclusion-list", unused);
  ASSERT_EQ(unused.Count(), 2u);
  EXPECT_EQ(unused.Named()[0].reason, "the patterns before it fill the list's automaton");
  EXPECT_EQ(unused.Named()[1].reason, "longer than 65536 bytes");
  EXPECT_TRUE(patterns.Matches(L"a small one"));
  EXPECT_TRUE(patterns.Matches(L"y"));
}

}  // namespace

namespace {

// The matcher that follows all instructions at once must decide as the
// caching automaton does wherever both can match the program.
TEST(UrlExpression, InstructionFollowingMatcherDecidesAsTheAutomaton) {
  const std::vector<std::wstring> expressions = {
      L".*", L"a*b", L"(a|ab)(c|bcd)", L".*\\bsap\\b.*", L"^a$", L"\\Ba.*", L"(?:a?){3}a{3}", L"[^/]+/.*", L"",
  };
  const std::vector<std::wstring> urls = {L"", L"a", L"ab", L"abcd", L"aaa", L"x sap y", L"xsap", L"ba", L"a/b"};
  for (const std::wstring& expression : expressions) {
    UrlProgram forAutomaton;
    ASSERT_EQ(forAutomaton.Append(expression, MOST_INSTRUCTIONS_PER_PATTERN), ExpressionFault::None);
    UrlProgram forMatcher = forAutomaton;
    UrlAutomaton automaton(std::move(forAutomaton));
    LookAroundMatcher matcher(std::move(forMatcher));
    for (const std::wstring& url : urls) {
      uint64_t budget = 1000000;
      uint64_t matcherBudget = 1000000;
      EXPECT_EQ(matcher.MatchesWhole(url, matcherBudget), automaton.MatchesWhole(url, budget))
          << std::string(expression.begin(), expression.end()) << " on " << std::string(url.begin(), url.end());
    }
  }
  UrlProgram slow;
  ASSERT_EQ(slow.Append(L"(a|b)*c", MOST_INSTRUCTIONS_PER_PATTERN), ExpressionFault::None);
  LookAroundMatcher matcher(std::move(slow));
  uint64_t small = 50;
  EXPECT_EQ(matcher.MatchesWhole(std::wstring(100, L'a') + L"c", small), MatchOutcome::OverBudget);
}

}  // namespace
