#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "patterns/code_unit_set.h"
#include "patterns/match_outcome.h"
#include "patterns/syntax_tree.h"

// An expression that is a fixed run of single-unit items (a character, a
// class, either repeated a fixed number of times), with ".*" or "[\s\S]*"
// before it, after it, or neither: such as ".*[a-m]{3}\d{2}.*". It matches a
// URL where the run does, so many of them are matched together a character
// at a time, one bit per item (SequenceMatcher), with no literal to find and
// no states to build.
struct ClassSequence {
  enum class Side : uint8_t { Anchored, AnyButLineTerminators, Anything };
  Side before = Side::Anchored;
  Side after = Side::Anchored;
  std::vector<CodeUnitSet> items;
};

// The longest run taken: the items of one expression share a 64-bit word.
constexpr size_t LONGEST_CLASS_SEQUENCE = 64;
// Classes of more ranges than this are left to the automata, which keep
// each once.
constexpr size_t MOST_RANGES_IN_A_SEQUENCE = 1024;

// Whether the parsed expression has that form, and which.
bool ClassSequenceOf(const SyntaxTree& tree, ClassSequence& sequence);

// Many class sequences matched at once by shift-and over the URL: the work
// is the URL's length times the words of bits they take, whatever the
// classes.
class SequenceMatcher {
 public:
  void Add(const ClassSequence& sequence);
  bool Empty() const { return words_.empty(); }
  size_t Words() const { return words_.size(); }

  // What was spent is taken from `budget`; OverBudget when it runs out.
  MatchOutcome MatchesWhole(const std::wstring& url, uint64_t& budget);

  // Bit operations that take about the time of one step of a list's budget.
  static constexpr uint64_t WORDS_PER_STEP = 4;

 private:
  // The bits of one word: where each sequence starts and ends, by the side
  // it may start or end on.
  struct Word {
    uint64_t startAnywhere = 0, startBeforeLineTerminators = 0, startAtStart = 0;
    uint64_t endAnywhere = 0, endAfterLineTerminators = 0, endAtEnd = 0;
    uint64_t notLast = ~uint64_t(0);
  };

  uint32_t ClassOf(uint32_t unit) const;
  uint32_t SearchClass(uint32_t unit) const;
  // The bits of every item that takes units of class `unitClass`, built
  // when first met; false when the budget cannot pay for it.
  const std::vector<uint64_t>* MaskOf(uint32_t unitClass, uint64_t& cost, uint64_t budget);
  void SealClasses();

  std::vector<Word> words_;
  uint32_t usedBits_ = 64;  // of the last word
  InternedSets sets_;
  // Per set, the bits of the items that read it.
  std::vector<std::vector<uint64_t>> setBits_;
  bool classesSealed_ = false;
  std::vector<uint32_t> classStarts_;
  std::vector<uint32_t> asciiClasses_;
  std::vector<std::vector<uint64_t>> masks_;  // per class, empty until met
  std::vector<uint64_t> state_;
};
