#pragma once
#include <cstdint>
#include <vector>

// Sorted, disjoint, non-adjacent ranges of code units (UTF-16 units where
// wchar_t has 16 bits, code points where it has 32).
struct CodeUnitRange {
  uint32_t first;
  uint32_t last;
};
using CodeUnitSet = std::vector<CodeUnitRange>;

constexpr uint32_t LAST_UNIT = 0xFFFFFFFFu;

bool SetContains(const CodeUnitSet& set, uint32_t unit);
// Sorts and merges ranges that overlap or touch.
CodeUnitSet Normalised(CodeUnitSet set);
CodeUnitSet Complement(const CodeUnitSet& set);

bool IsWordUnit(uint32_t unit);

extern const CodeUnitSet DIGITS;
extern const CodeUnitSet WORD_UNITS;
extern const CodeUnitSet WHITE_SPACE;
extern const CodeUnitSet LINE_TERMINATORS;
