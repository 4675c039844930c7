#pragma once
#include <cstdint>

#include "patterns/expression_reader.h"

// "*", "+", "?", or a complete "{n}", "{n,}", "{n,m}": taken, its counts in
// `min` and `max` (which hold 0 and UNBOUNDED before), and true. A brace that
// does not open one is an ordinary character: nothing taken, and false.
// Counts over the largest repeat, or out of order, are faults told to the
// reader, the quantifier still taken.
bool ReadQuantifier(ExpressionReader& reader, uint32_t& min, uint32_t& max);
bool ReadBracedQuantifier(ExpressionReader& reader, uint32_t& min, uint32_t& max);

// A run of decimal digits, its value held below UNBOUNDED. False when no
// digit follows.
bool ReadCount(ExpressionReader& reader, uint64_t& count);
