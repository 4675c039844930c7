#pragma once
#include <string>

#include "commands/options.h"

// Whether a top-level navigation or a new window to `url` belongs back in
// Chrome: with "only-auto-urls" on, every URL but "javascript:" ones that is
// not in "autourl-list", or that is also in "exclusion-list".
bool ShouldReturnToChrome(const std::wstring& url, const Options& options);

// Whether `url` matches at least one pattern of the list option `listName`.
// Elements that are not strings, not valid expressions, too long or with
// back-references are skipped.
bool UrlMatchesList(const std::wstring& url, const Options& options, const char* listName);

// A list pattern as an ECMAScript expression: the text after "r/" as it
// stands, otherwise a wildcard with a literal "." and "*" for any run.
std::wstring PatternExpression(const std::wstring& pattern);

// Whether the expression matches the whole of `url`, case-sensitively; an
// expression that does not compile, is too long to compile safely or needs
// back-references (which can take exponential time) matches nothing.
bool ExpressionMatchesWhole(const std::wstring& url, const std::wstring& expression);
