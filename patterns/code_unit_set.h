#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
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
inline bool IsSingleUnit(const CodeUnitSet& set) { return set.size() == 1 && set[0].first == set[0].last; }
// Sorts and merges ranges that overlap or touch.
CodeUnitSet Normalised(CodeUnitSet set);
CodeUnitSet Complement(const CodeUnitSet& set);

bool IsWordUnit(uint32_t unit);

// The first units of the classes that split all units so that each of
// `sets` takes a class whole or not at all, `starts` among them; sorted.
std::vector<uint32_t> ClassStarts(const std::vector<CodeUnitSet>& sets, std::vector<uint32_t> starts);

extern const CodeUnitSet DIGITS;
extern const CodeUnitSet WORD_UNITS;
extern const CodeUnitSet WHITE_SPACE;
extern const CodeUnitSet LINE_TERMINATORS;

// Each distinct set once, by index, so that what repeats a set shares it.
class InternedSets {
 public:
  // The index of `set` (sorted and merged), added if it is new.
  uint32_t Intern(const CodeUnitSet& set);
  const std::vector<CodeUnitSet>& Sets() const { return sets_; }
  const CodeUnitSet& operator[](uint32_t index) const { return sets_[index]; }
  // The ranges of all the sets together.
  size_t Ranges() const { return ranges_; }
  // Drops what finds a set by its ranges, once no more are added; Intern
  // builds it again if needed.
  void ReleaseIndex() { indexes_ = {}; }
  // Up to this many sets, no hash table is kept.
  static constexpr size_t FEW_SETS = 16;

 private:
  std::vector<CodeUnitSet> sets_;
  // By a hash of their ranges: the sets are not kept twice as keys.
  std::unordered_multimap<uint64_t, uint32_t> indexes_;
  size_t ranges_ = 0;
  size_t indexed_ = 0;  // sets_[0, indexed_) are in indexes_
};
