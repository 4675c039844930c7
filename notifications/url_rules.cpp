#include "notifications/url_rules.h"

#include "atl/text.h"
#include "patterns/automaton.h"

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

UrlPatternList::UrlPatternList() : automaton_(std::make_unique<UrlAutomaton>(UrlProgram())) {}

UrlPatternList::UrlPatternList(const Json::Value& list, const char* listName, UnusedPatterns& unused) {
  UrlProgram program;
  if (list.isArray()) {
    for (const Json::Value& element : list) {
      if (!element.isString()) continue;
      const std::string& pattern = element.asString();
      size_t room = MOST_INSTRUCTIONS_PER_LIST - program.Instructions().size();
      const char* reason = nullptr;
      if (room < LEAST_ROOM) {
        reason = LIST_FULL;
      } else if (pattern.size() > LONGEST_PATTERN) {
        reason = "longer than 65536 bytes";
      } else {
        ExpressionFault fault =
            program.Append(PatternExpression(WidenUtf8(pattern)), std::min(room, MOST_INSTRUCTIONS_PER_PATTERN));
        if (fault == ExpressionFault::TooLarge && room < MOST_INSTRUCTIONS_PER_PATTERN) {
          reason = LIST_FULL;
        } else if (fault != ExpressionFault::None) {
          reason = DescribeFault(fault);
        }
      }
      if (reason != nullptr) unused.Add(listName, pattern, reason);
    }
  }
  budget_ = LIST_CHECK_BUDGET + LIST_CHECK_STEPS_PER_INSTRUCTION * program.Instructions().size();
  automaton_ = std::make_unique<UrlAutomaton>(std::move(program));
}

UrlPatternList::UrlPatternList(UrlPatternList&&) noexcept = default;
UrlPatternList& UrlPatternList::operator=(UrlPatternList&&) noexcept = default;
UrlPatternList::~UrlPatternList() = default;

bool UrlPatternList::Matches(const std::wstring& url) {
  if (automaton_->Empty()) return false;
  uint64_t budget = budget_;
  return automaton_->MatchesWhole(url, budget) == UrlAutomaton::Outcome::Matches;
}

UrlRules::UrlRules(bool on, const Json::Value& autoUrls, const Json::Value& exclusions)
    : on_(on),
      autoUrls_(on ? UrlPatternList(autoUrls, "autourl-list", unused_) : UrlPatternList()),
      exclusions_(on ? UrlPatternList(exclusions, "exclusion-list", unused_) : UrlPatternList()) {}

bool UrlRules::ShouldReturnToChrome(const std::wstring& url) {
  if (StartsWith(url, JAVASCRIPT_SCHEME)) return false;
  if (!on_) return false;
  if (!autoUrls_.Matches(url)) return true;
  return exclusions_.Matches(url);
}

bool ExpressionMatchesWhole(const std::wstring& url, const std::wstring& expression) {
  UrlProgram program;
  if (program.Append(expression, MOST_INSTRUCTIONS_PER_PATTERN) != ExpressionFault::None) return false;
  UrlAutomaton automaton(std::move(program));
  uint64_t budget = LIST_CHECK_BUDGET;
  return automaton.MatchesWhole(url, budget) == UrlAutomaton::Outcome::Matches;
}
