#pragma once
#include <cstddef>
#include <string>

#include "patterns/syntax_tree.h"

// The longest run of code units that every URL matched whole by the parsed
// expression contains, or an empty one when none is known: a run of single
// units in the expression's top-level concatenation (groups without
// alternatives and repeats of at least one count as part of it). Items it
// does not know of end a run, so it stays sound as the grammar grows.
// Runs that nearly every URL holds ("http://" and the like) are taken only
// when there is no other.
std::wstring RequiredLiteral(const SyntaxTree& tree);

// Longer runs are cut to this many units: enough to tell sites apart, and
// the index over all literals stays as small as the patterns.
constexpr size_t LONGEST_REQUIRED_LITERAL = 32;
