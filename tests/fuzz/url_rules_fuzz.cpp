// The URL rules over random options and a random URL. The decision follows
// the two lists; a wildcard pattern of plain URL characters matches exactly
// itself, with a leading star exactly the URLs that end with it. An input
// that takes longer than libFuzzer's -timeout is a finding too.
#include <fuzzer/FuzzedDataProvider.h>
#include <json/json.h>

#include <algorithm>
#include <string>

#include "atl/text.h"
#include "commands/options.h"
#include "notifications/url_rules.h"
#include "patterns/automaton.h"
#include "patterns/look_around_matcher.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/library_matcher.h"

namespace {

bool IsPlainUrlText(const std::string& text) {
  for (char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::string(":/.-_=&%~;@!,'").find(c) != std::string::npos;
    if (!plain) return false;
  }
  return true;
}

// Whether the expression's braces, if any, are one count "{n}", "{n,}" or
// "{n,m}" after a character: lone braces are literal only for browsers.
bool BracesQuantify(const std::wstring& expression) {
  size_t open = expression.find(L'{');
  size_t close = expression.find(L'}');
  if (open == std::wstring::npos && close == std::wstring::npos) return true;
  if (open == std::wstring::npos || close == std::wstring::npos || open == 0 || close < open) return false;
  if (std::count(expression.begin(), expression.end(), L'}') > 1) return false;
  std::wstring count = expression.substr(open + 1, close - open - 1);
  size_t comma = count.find(L',');
  std::wstring low = count.substr(0, comma);
  std::wstring high = comma == std::wstring::npos ? L"" : count.substr(comma + 1);
  auto digits = [](const std::wstring& text) { return text.find_first_not_of(L"0123456789") == std::wstring::npos; };
  return !low.empty() && digits(low) && digits(high) && std::wstring(L"|(^*+?{\\").find(expression[open - 1]) == std::wstring::npos;
}

// Whether the library matcher, which decided before, may be asked about
// `expression`: short, at most one repeat count (its automaton copies them),
// and nothing that browsers read otherwise in an expression without flags,
// which the host follows and the library does not (lone braces, "\c", short
// "\x" and "\u", octal and identity escapes, escapes in classes, named
// groups and look-arounds), nor POSIX classes, which the host refuses.
bool LibraryComparable(const std::wstring& expression, const std::wstring& url) {
  if (expression.size() > 16 || url.size() > 16) return false;
  if (std::count(expression.begin(), expression.end(), L'{') > 1) return false;
  for (const wchar_t* differs : {L"(?=", L"(?!", L"(?<", L"[:", L"[=", L"[."}) {
    if (expression.find(differs) != std::wstring::npos) return false;
  }
  if (expression.find(L']') != std::wstring::npos && expression.find(L'[') == std::wstring::npos) return false;
  if (!BracesQuantify(expression)) return false;
  for (size_t i = 0; i + 1 < expression.size(); ++i) {
    if (expression[i] != L'\\') continue;
    wchar_t escaped = expression[++i];
    if (std::wstring(L"0123456789cxukB").find(escaped) != std::wstring::npos) return false;
  }
  if (expression.find(L'[') != std::wstring::npos && expression.find(L'\\') != std::wstring::npos) return false;
  for (const std::wstring* text : {&expression, &url}) {
    for (wchar_t c : *text) {
      if (c < 0x20 || c > 0x7E) return false;  // classes like \s differ beyond ASCII by locale
    }
  }
  return true;
}

// The two matchers of a program decide alike wherever both can match it.
void CheckMatchersAgree(const std::wstring& expression, const std::wstring& url) {
  UrlProgram program;
  if (program.Append(expression, MOST_INSTRUCTIONS_PER_PATTERN) != ExpressionFault::None) return;
  uint64_t budget = LIST_CHECK_BUDGET;
  MatchOutcome followed = LookAroundMatcher(UrlProgram(program)).MatchesWhole(url, budget);
  if (program.UsesLookArounds()) return;
  uint64_t automatonBudget = LIST_CHECK_BUDGET;
  MatchOutcome cached = UrlAutomaton(std::move(program)).MatchesWhole(url, automatonBudget);
  if (followed != MatchOutcome::OverBudget && cached != MatchOutcome::OverBudget) {
    FuzzCheck(followed == cached, "the matcher that follows all instructions decides as the automaton");
  }
}

bool EndsWith(const std::wstring& text, const std::wstring& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool HasLineTerminator(const std::wstring& text) {
  return text.find_first_of(L"\r\n\u2028\u2029") != std::wstring::npos;
}

Json::Value PatternList(FuzzedDataProvider& input) {
  if (input.ConsumeIntegralInRange<int>(0, 7) == 0) return Json::Value(input.ConsumeRandomLengthString(64));
  Json::Value list(Json::arrayValue);
  int count = input.ConsumeIntegralInRange<int>(0, 4);
  for (int i = 0; i < count; ++i) {
    if (input.ConsumeIntegralInRange<int>(0, 15) == 0) {
      list.append(Json::Value(i));
    } else {
      list.append(Json::Value(input.ConsumeRandomLengthString(256)));
    }
  }
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Json::Value stored(Json::objectValue);
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: break;  // absent
    case 1: stored["only-auto-urls"] = input.ConsumeBool(); break;
    case 2: stored["only-auto-urls"] = input.ConsumeIntegral<int8_t>(); break;
    default: stored["only-auto-urls"] = input.ConsumeRandomLengthString(4); break;
  }
  stored["autourl-list"] = PatternList(input);
  stored["exclusion-list"] = PatternList(input);
  std::string url = input.ConsumeRemainingBytesAsString();
  std::wstring wideUrl = WidenUtf8(url);

  Options options;
  options.Store(stored);
  UrlRules rules = UrlRulesOf(options);
  bool back = rules.ShouldReturnToChrome(wideUrl);
  bool inAuto = rules.InAutoUrls(wideUrl);
  bool inExclusion = rules.InExclusions(wideUrl);
  Json::Value on = stored.get("only-auto-urls", false);
  bool rulesOn = on.isBool() ? on.asBool() : on.isInt() ? on.asInt() != 0 : on.isString() && !on.asString().empty();
  if (wideUrl.compare(0, 11, L"javascript:") == 0 || !rulesOn) {
    FuzzCheck(!back, "javascript: URLs and URLs without rules stay");
  } else {
    FuzzCheck(back == (!inAuto || inExclusion), "the decision follows the lists");
  }

  // Wildcard patterns of plain URL characters, checked on their own.
  const Json::Value& autoList = stored["autourl-list"];
  if (!autoList.isArray()) return 0;
  for (const Json::Value& element : autoList) {
    if (!element.isString()) continue;
    std::string pattern = element.asString();
    if (pattern.compare(0, 2, "r/") == 0) {
      std::wstring expression = WidenUtf8(pattern.substr(2));
      CheckMatchersAgree(expression, wideUrl);
      if (LibraryComparable(expression, wideUrl)) {
        FuzzCheck(ExpressionMatchesWhole(wideUrl, expression) == LibraryMatchesWhole(wideUrl, expression),
                  "an expression decides as the library matcher did");
      }
      continue;
    }
    std::wstring expression = PatternExpression(WidenUtf8(pattern));
    if (IsPlainUrlText(pattern)) {
      FuzzCheck(ExpressionMatchesWhole(wideUrl, expression) == (wideUrl == WidenUtf8(pattern)),
                "a plain wildcard pattern matches exactly itself");
      FuzzCheck(ExpressionMatchesWhole(WidenUtf8(pattern), expression), "a plain pattern matches its own text");
    } else if (pattern[0] == '*' && IsPlainUrlText(pattern.substr(1))) {
      bool expected = EndsWith(wideUrl, WidenUtf8(pattern.substr(1))) && !HasLineTerminator(wideUrl);
      FuzzCheck(ExpressionMatchesWhole(wideUrl, expression) == expected, "a leading star matches any start");
    }
  }
  return 0;
}
