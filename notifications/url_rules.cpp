#include "notifications/url_rules.h"

#include <algorithm>

#include "atl/text.h"
#include "patterns/automaton.h"
#include "patterns/look_around_matcher.h"

namespace {

const std::wstring EXPRESSION_PREFIX = L"r/";
const std::wstring JAVASCRIPT_SCHEME = L"javascript:";
const char LIST_FULL[] = "the patterns before it fill the list's automaton";

bool StartsWith(const std::wstring& text, const std::wstring& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::string CutPattern(const std::string& pattern) {
  if (pattern.size() <= UnusedPatterns::LONGEST_NAMED_PATTERN) return pattern;
  return pattern.substr(0, Utf8BoundaryAtOrBefore(pattern, UnusedPatterns::LONGEST_NAMED_PATTERN)) + "... (" +
         std::to_string(pattern.size()) + " bytes)";
}

}  // namespace

std::wstring PatternExpression(const std::wstring& pattern) {
  if (StartsWith(pattern, EXPRESSION_PREFIX)) return pattern.substr(EXPRESSION_PREFIX.size());
  std::wstring expression = pattern;
  // The dot first, so that the dot of an inserted ".*" stays a wildcard.
  ReplaceAll(expression, L".", L"\\.");
  ReplaceAll(expression, L"*", L".*");
  return expression;
}

void UnusedPatterns::Add(const char* list, const std::string& pattern, const char* reason) {
  if (named_.size() < MOST_NAMED) named_.push_back({list, CutPattern(pattern), reason});
  ++count_;
}

UrlPatternList::UrlPatternList(const Json::Value& list, const char* listName, UnusedPatterns& unused) {
  if (!list.isArray()) return;
  for (const Json::Value& element : list) {
    if (!element.isString()) continue;
    const std::string& pattern = element.asString();
    size_t room = MOST_INSTRUCTIONS_PER_LIST - std::min(patterns_.Cost(), MOST_INSTRUCTIONS_PER_LIST);
    const char* reason = nullptr;
    if (room < LEAST_ROOM) {
      reason = LIST_FULL;
    } else if (pattern.size() > LONGEST_PATTERN) {
      reason = "longer than 65536 bytes";
    } else {
      ExpressionFault fault =
          patterns_.Add(PatternExpression(WidenUtf8(pattern)), std::min(room, MOST_INSTRUCTIONS_PER_PATTERN));
      if (fault == ExpressionFault::TooLarge && room < MOST_INSTRUCTIONS_PER_PATTERN) {
        reason = LIST_FULL;
      } else if (fault != ExpressionFault::None) {
        reason = DescribeFault(fault);
      }
    }
    if (reason != nullptr) unused.Add(listName, pattern, reason);
  }
  patterns_.Seal();
}

MatchOutcome UrlPatternList::Check(const std::wstring& url) {
  if (patterns_.Empty()) return MatchOutcome::DoesNotMatch;
  uint64_t budget = LIST_CHECK_BUDGET;
  return patterns_.MatchesWhole(url, budget);
}

std::string UndecidedCheckReport(const char* listName, const std::wstring& url, bool countsAsMatch) {
  // Only the start is shown: no need to encode all of a long URL.
  std::string shown = NarrowToUtf8(url.substr(0, LONGEST_REPORTED_URL + 1));
  if (shown.size() > LONGEST_REPORTED_URL) {
    shown = shown.substr(0, Utf8BoundaryAtOrBefore(shown, LONGEST_REPORTED_URL)) + "... (" +
            std::to_string(url.size()) + " characters)";
  }
  return std::string("URL rules: the ") + listName + " could not be checked within its bound; it counts as " +
         (countsAsMatch ? "a match" : "no match") + ", so the URL goes back to Chrome: " + shown;
}

UrlRules::UrlRules(bool on, const Json::Value& autoUrls, const Json::Value& exclusions)
    : on_(on),
      autoUrls_(on ? UrlPatternList(autoUrls, "autourl-list", unused_) : UrlPatternList()),
      exclusions_(on ? UrlPatternList(exclusions, "exclusion-list", unused_) : UrlPatternList()) {}

void UrlRules::ReportUndecided(const char* listName, const std::wstring& url, bool countsAsMatch) {
  if (undecidedReported_ || !reporter_) return;
  undecidedReported_ = true;
  reporter_(UndecidedCheckReport(listName, url, countsAsMatch));
}

bool UrlRules::ShouldReturnToChrome(const std::wstring& url) {
  if (StartsWith(url, JAVASCRIPT_SCHEME)) return false;
  if (!on_) return false;
  MatchOutcome inAuto = autoUrls_.Check(url);
  if (inAuto == MatchOutcome::OverBudget) ReportUndecided("autourl-list", url, false);
  if (inAuto != MatchOutcome::Matches) return true;
  MatchOutcome excluded = exclusions_.Check(url);
  if (excluded == MatchOutcome::OverBudget) ReportUndecided("exclusion-list", url, true);
  return excluded != MatchOutcome::DoesNotMatch;
}

bool ExpressionMatchesWhole(const std::wstring& url, const std::wstring& expression) {
  UrlProgram program;
  if (program.Append(expression, MOST_INSTRUCTIONS_PER_PATTERN) != ExpressionFault::None) return false;
  // A list's budget, and a step for each character on top: a reference for
  // one expression, which reads even very long URLs to the end.
  uint64_t budget = LIST_CHECK_BUDGET + url.size();
  if (program.UsesLookArounds()) {
    return LookAroundMatcher(std::move(program)).MatchesWhole(url, budget) == MatchOutcome::Matches;
  }
  return UrlAutomaton(std::move(program)).MatchesWhole(url, budget) == MatchOutcome::Matches;
}
