#pragma once
// The standard library's ECMAScript matcher, which decided the URL rules
// before: tests and the benchmark compare the automaton with it. An
// expression it cannot compile matches nothing, as before.
#include <regex>
#include <string>

inline bool LibraryMatchesWhole(const std::wstring& url, const std::wstring& expression) {
  try {
    std::wregex library(expression, std::regex_constants::ECMAScript | std::regex_constants::__polynomial);
    return std::regex_match(url, library);
  } catch (const std::regex_error&) {
    return false;
  }
}
