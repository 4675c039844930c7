#pragma once
#include <json/json.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "patterns/program.h"

class UrlAutomaton;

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

// Limits on what one list may cost. Patterns past them are not used.
constexpr size_t LONGEST_PATTERN = 65536;
constexpr size_t MOST_INSTRUCTIONS_PER_PATTERN = 65536;
constexpr size_t MOST_INSTRUCTIONS_PER_LIST = size_t(1) << 21;
// Below this room a list takes no more patterns, without reading them.
constexpr size_t LEAST_ROOM = 1024;
// Steps one list may take over one URL: about a character each once its
// states are known, and more for each state met for the first time. A long
// list meets larger states, so it gets more: enough for the first URL to
// read a prefix that all its patterns share. A check that needs more counts
// as no match.
constexpr uint64_t LIST_CHECK_BUDGET = 6000000;
constexpr uint64_t LIST_CHECK_STEPS_PER_INSTRUCTION = 8;

// The patterns of one list option, compiled once into one automaton.
// Elements that are not strings are skipped; patterns that are not valid or
// past a limit are skipped and added to `unused`.
class UrlPatternList {
 public:
  UrlPatternList();
  UrlPatternList(const Json::Value& list, const char* listName, UnusedPatterns& unused);
  UrlPatternList(UrlPatternList&&) noexcept;
  UrlPatternList& operator=(UrlPatternList&&) noexcept;
  ~UrlPatternList();

  // Whether `url` matches some pattern whole. The automaton keeps the states
  // it builds for later URLs, hence not const.
  bool Matches(const std::wstring& url);

 private:
  std::unique_ptr<UrlAutomaton> automaton_;
  uint64_t budget_ = LIST_CHECK_BUDGET;
};

// The decision whether a top-level navigation or a new window belongs back
// in Chrome: with the rules on, every URL but "javascript:" ones that is not
// in the auto list, or that is also in the exclusion list.
class UrlRules {
 public:
  UrlRules() = default;  // off: every URL stays
  UrlRules(bool on, const Json::Value& autoUrls, const Json::Value& exclusions);

  bool ShouldReturnToChrome(const std::wstring& url);
  bool InAutoUrls(const std::wstring& url) { return autoUrls_.Matches(url); }
  bool InExclusions(const std::wstring& url) { return exclusions_.Matches(url); }
  const UnusedPatterns& Unused() const { return unused_; }

 private:
  bool on_ = false;
  UnusedPatterns unused_;
  UrlPatternList autoUrls_;
  UrlPatternList exclusions_;
};

// Compiles `expression` alone and tells whether it matches the whole of `url`;
// one that is not used matches nothing.
bool ExpressionMatchesWhole(const std::wstring& url, const std::wstring& expression);
