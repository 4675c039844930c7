#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "patterns/syntax_tree.h"

// Literals of which every URL matched whole by an expression holds at least
// one: a run of single units of its top-level sequence (groups without
// alternatives, repeats of at least one and positive look-arounds count as
// part of it), or one run from each branch of an alternation in it.
using LiteralChoice = std::vector<std::wstring>;

// Every choice the expression offers, none empty; a long run gives several,
// its windows of LONGEST_REQUIRED_LITERAL units at both ends and between, so
// that a list can index each expression under the one that tells it apart
// from the others (pattern_set.cpp). Items it does not know of end a run, so
// it stays sound as the grammar grows.
std::vector<LiteralChoice> RequiredLiteralChoices(const SyntaxTree& tree);

// Runs that nearly every URL holds ("http://", one unit and the like): the
// worst to be kept under.
bool IsCommonUrlPart(const std::wstring& literal);

// Windows of a longer run are this long: enough to tell sites apart, and
// the index over all literals stays as small as the patterns.
constexpr size_t LONGEST_REQUIRED_LITERAL = 32;
// Windows of a long run start this far apart at least, and there are this
// many at most.
constexpr size_t REQUIRED_LITERAL_STRIDE = 16;
constexpr size_t MOST_WINDOWS_PER_RUN = 8;
// An alternation of more branches gives no choice.
constexpr size_t MOST_LITERALS_IN_A_CHOICE = 16;
