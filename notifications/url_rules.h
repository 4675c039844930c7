#pragma once
#include <json/json.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "patterns/match_outcome.h"
#include "patterns/pattern_set.h"
#include "patterns/program.h"

// A list pattern as an ECMAScript expression: the text after "r/" as it
// stands, otherwise a wildcard with a literal "." and "*" for any run.
std::wstring PatternExpression(const std::wstring& pattern);

// A pattern that counts as matching nothing, and why; the pattern cut to a
// readable length.
struct UnusedPattern {
  std::string list;
  std::string pattern;
  std::string reason;
};

// The patterns of the options that are not used: the first few by name, the
// rest only counted, so that a list of thousands costs no memory twice.
class UnusedPatterns {
 public:
  static constexpr size_t MOST_NAMED = 16;
  static constexpr size_t LONGEST_NAMED_PATTERN = 256;

  void Add(const char* list, const std::string& pattern, const char* reason);
  const std::vector<UnusedPattern>& Named() const { return named_; }
  size_t Count() const { return count_; }

 private:
  std::vector<UnusedPattern> named_;
  size_t count_ = 0;
};

// Limits on what one list may cost: instructions and the ranges of the
// character classes they read. Patterns past them are not used.
constexpr size_t LONGEST_PATTERN = 65536;
constexpr size_t MOST_INSTRUCTIONS_PER_PATTERN = 65536;
constexpr size_t MOST_INSTRUCTIONS_PER_LIST = size_t(1) << 21;
// Below this room a list takes no more patterns, without reading them.
constexpr size_t LEAST_ROOM = 1024;

// The patterns of one list option, compiled once. Elements that are not
// strings are skipped; patterns that are not valid or past a limit are
// skipped and added to `unused`.
class UrlPatternList {
 public:
  UrlPatternList() = default;
  UrlPatternList(const Json::Value& list, const char* listName, UnusedPatterns& unused);

  // Whether `url` matches some pattern whole; OverBudget when that could not
  // be decided within LIST_CHECK_BUDGET. Not const: the automata keep the
  // states they build for later URLs.
  MatchOutcome Check(const std::wstring& url);
  bool Matches(const std::wstring& url) { return Check(url) == MatchOutcome::Matches; }
  const UrlPatternSet& Patterns() const { return patterns_; }

 private:
  UrlPatternSet patterns_;
};

// The DEBUG_LOG text for a check that could not be decided: which list,
// how it counts, and the URL cut to a readable length.
std::string UndecidedCheckReport(const char* listName, const std::wstring& url, bool countsAsMatch);
constexpr size_t LONGEST_REPORTED_URL = 256;

// The decision whether a top-level navigation or a new window belongs back
// in Chrome: with the rules on, every URL but "javascript:" ones that is not
// in the auto list, or that is also in the exclusion list.
class UrlRules {
 public:
  UrlRules() = default;  // off: every URL stays
  UrlRules(bool on, const Json::Value& autoUrls, const Json::Value& exclusions);

  // A check that cannot be decided sends the URL back: it counts as no
  // match in the auto list and as a match in the exclusion list.
  bool ShouldReturnToChrome(const std::wstring& url);
  bool InAutoUrls(const std::wstring& url) { return autoUrls_.Check(url) == MatchOutcome::Matches; }
  bool InExclusions(const std::wstring& url) { return exclusions_.Check(url) != MatchOutcome::DoesNotMatch; }
  const UnusedPatterns& Unused() const { return unused_; }

  // Told of the first check these rules cannot decide, with its report.
  using UndecidedReporter = std::function<void(const std::string& report)>;
  void ReportUndecidedTo(UndecidedReporter reporter) { reporter_ = std::move(reporter); }

 private:
  void ReportUndecided(const char* listName, const std::wstring& url, bool countsAsMatch);

  bool on_ = false;
  UndecidedReporter reporter_;
  bool undecidedReported_ = false;
  UnusedPatterns unused_;
  UrlPatternList autoUrls_;
  UrlPatternList exclusions_;
};

// Compiles `expression` alone and tells whether it matches the whole of `url`;
// one that is not used matches nothing.
bool ExpressionMatchesWhole(const std::wstring& url, const std::wstring& expression);
