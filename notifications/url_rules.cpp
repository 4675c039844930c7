#include "notifications/url_rules.h"

#include <regex>

#include "atl/text.h"

namespace {

// Compiling an expression recurses once per item and per group, so a very
// long one from the options would overflow the window thread's stack. This
// leaves room for a pattern of any URL a browser takes.
constexpr size_t LONGEST_EXPRESSION = 4096;

const std::wstring EXPRESSION_PREFIX = L"r/";
const std::wstring JAVASCRIPT_SCHEME = L"javascript:";

bool StartsWith(const std::wstring& text, const std::wstring& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The library reads a repeat count or a back-reference number into a long
// without an overflow check: more digits than fit are undefined behaviour.
// Nine digits always fit in a 32-bit long.
constexpr size_t LONGEST_NUMBER = 9;

size_t DigitsAt(const std::wstring& text, size_t at) {
  size_t end = at;
  while (end < text.size() && text[end] >= L'0' && text[end] <= L'9') ++end;
  return end - at;
}

bool HasOverlongNumber(const std::wstring& expression) {
  for (size_t i = 0; i < expression.size(); ++i) {
    if (expression[i] == L'\\') {
      if (DigitsAt(expression, i + 1) > LONGEST_NUMBER) return true;
      ++i;  // the escaped character is taken literally
    } else if (expression[i] == L'{') {
      size_t first = DigitsAt(expression, i + 1);
      if (first > LONGEST_NUMBER) return true;
      size_t comma = i + 1 + first;
      if (comma < expression.size() && expression[comma] == L',' && DigitsAt(expression, comma + 1) > LONGEST_NUMBER)
        return true;
    }
  }
  return false;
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

bool ExpressionMatchesWhole(const std::wstring& url, const std::wstring& expression) {
  // The library's default matcher backtracks: one stack frame per character
  // (a long data: URL would overflow the stack) and exponential time on some
  // expressions. The automaton matcher has neither, but cannot run
  // back-references; an expression that needs them matches nothing, as an
  // invalid one does.
  if (expression.size() > LONGEST_EXPRESSION || HasOverlongNumber(expression)) return false;
  try {
    std::wregex automaton(expression, std::regex_constants::ECMAScript | std::regex_constants::__polynomial);
    return std::regex_match(url, automaton);
  } catch (const std::regex_error&) {
    return false;
  }
}

bool UrlMatchesList(const std::wstring& url, const Options& options, const char* listName) {
  Json::Value list = options.Get(listName, Json::Value());
  if (!list.isArray()) return false;
  for (const Json::Value& element : list) {
    if (!element.isString()) continue;
    if (ExpressionMatchesWhole(url, PatternExpression(WidenUtf8(element.asString())))) return true;
  }
  return false;
}

bool ShouldReturnToChrome(const std::wstring& url, const Options& options) {
  if (StartsWith(url, JAVASCRIPT_SCHEME)) return false;
  if (!OptionIsOn(options.Get("only-auto-urls", false))) return false;
  if (!UrlMatchesList(url, options, "autourl-list")) return true;
  return UrlMatchesList(url, options, "exclusion-list");
}
