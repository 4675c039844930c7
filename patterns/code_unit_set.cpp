#include "patterns/code_unit_set.h"

#include <algorithm>
#include <iterator>

const CodeUnitSet DIGITS = {{'0', '9'}};
const CodeUnitSet WORD_UNITS = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
const CodeUnitSet WHITE_SPACE = {{0x09, 0x0D}, {0x20, 0x20},     {0xA0, 0xA0},     {0x1680, 0x1680},
                                 {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F},
                                 {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};
const CodeUnitSet LINE_TERMINATORS = {{0x0A, 0x0A}, {0x0D, 0x0D}, {0x2028, 0x2029}};

bool SetContains(const CodeUnitSet& set, uint32_t unit) {
  auto after = std::upper_bound(set.begin(), set.end(), unit,
                                [](uint32_t value, const CodeUnitRange& range) { return value < range.first; });
  return after != set.begin() && unit <= std::prev(after)->last;
}

namespace {

// Sets read from a pattern are mostly in order already: checked in one pass
// before sorting, since large classes are sorted and merged more than once.
bool IsNormalised(const CodeUnitSet& set) {
  for (size_t i = 1; i < set.size(); ++i) {
    if (set[i - 1].last == LAST_UNIT || set[i].first <= set[i - 1].last + 1) return false;
  }
  return true;
}

}  // namespace

CodeUnitSet Normalised(CodeUnitSet set) {
  if (IsNormalised(set)) return set;
  auto byFirst = [](const CodeUnitRange& a, const CodeUnitRange& b) { return a.first < b.first; };
  if (!std::is_sorted(set.begin(), set.end(), byFirst)) std::sort(set.begin(), set.end(), byFirst);
  size_t kept = 0;
  for (size_t i = 0; i < set.size(); ++i) {
    if (kept > 0 && (set[kept - 1].last == LAST_UNIT || set[i].first <= set[kept - 1].last + 1)) {
      set[kept - 1].last = std::max(set[kept - 1].last, set[i].last);
    } else {
      set[kept++] = set[i];
    }
  }
  set.resize(kept);
  return set;
}

CodeUnitSet Complement(const CodeUnitSet& set) {
  CodeUnitSet result;
  uint32_t next = 0;
  bool open = true;
  for (const CodeUnitRange& range : set) {
    if (range.first > next) result.push_back({next, range.first - 1});
    if (range.last == LAST_UNIT) {
      open = false;
      break;
    }
    next = range.last + 1;
  }
  if (open) result.push_back({next, LAST_UNIT});
  return result;
}

bool IsWordUnit(uint32_t unit) {
  return (unit >= '0' && unit <= '9') || (unit >= 'A' && unit <= 'Z') || unit == '_' || (unit >= 'a' && unit <= 'z');
}

namespace {

uint64_t HashOf(const CodeUnitSet& set) {
  uint64_t hash = 14695981039346656037ull;
  for (const CodeUnitRange& range : set) {
    hash = (hash ^ range.first) * 1099511628211ull;
    hash = (hash ^ range.last) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

uint32_t InternedSets::Intern(const CodeUnitSet& set) {
  auto same = [&set](const CodeUnitSet& other) {
    return other.size() == set.size() && std::equal(set.begin(), set.end(), other.begin(), [](const CodeUnitRange& a, const CodeUnitRange& b) {
             return a.first == b.first && a.last == b.last;
           });
  };
  if (indexes_.empty()) {
    indexed_ = 0;
    // A few sets are found faster by looking at each than by a hash table,
    // which an expression of a few sets need not allocate.
    if (sets_.size() < FEW_SETS) {
      for (size_t i = 0; i < sets_.size(); ++i) {
        if (same(sets_[i])) return static_cast<uint32_t>(i);
      }
      sets_.push_back(set);
      ranges_ += set.size();
      return static_cast<uint32_t>(sets_.size() - 1);
    }
  }
  for (; indexed_ < sets_.size(); ++indexed_) indexes_.emplace(HashOf(sets_[indexed_]), static_cast<uint32_t>(indexed_));
  uint64_t hash = HashOf(set);
  auto candidates = indexes_.equal_range(hash);
  for (auto candidate = candidates.first; candidate != candidates.second; ++candidate) {
    if (same(sets_[candidate->second])) return candidate->second;
  }
  sets_.push_back(set);
  ranges_ += set.size();
  uint32_t index = static_cast<uint32_t>(sets_.size() - 1);
  indexes_.emplace(hash, index);
  indexed_ = sets_.size();
  return index;
}

std::vector<uint32_t> ClassStarts(const std::vector<CodeUnitSet>& sets, std::vector<uint32_t> starts) {
  for (const CodeUnitSet& set : sets) {
    for (const CodeUnitRange& range : set) {
      starts.push_back(range.first);
      if (range.last != LAST_UNIT) starts.push_back(range.last + 1);
    }
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}
