#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "patterns/literal_index.h"
#include "patterns/match_outcome.h"
#include "patterns/program.h"

class UrlAutomaton;
class LookAroundMatcher;

// Many expressions, each matched against whole URLs, that decide together
// whether some one of them matches. Each expression is kept under a literal
// it requires: one pass over the URL finds the literals it holds, and only
// the expressions under those (and the few without one) are matched, each
// group of expressions sharing a literal by its own small automaton that
// keeps its states between URLs. So a list of thousands decides a URL in
// about the time of a few expressions, whatever its length.
class UrlPatternSet {
 public:
  UrlPatternSet();
  UrlPatternSet(UrlPatternSet&&) noexcept;
  UrlPatternSet& operator=(UrlPatternSet&&) noexcept;
  ~UrlPatternSet();

  // Compiles `expression` into the set; `room` is how much it may add to
  // Cost(). On a fault nothing is added.
  ExpressionFault Add(const std::wstring& expression, size_t room);
  size_t Cost() const { return cost_; }
  // Builds the index of literals once all expressions are in; a check
  // before it builds it itself.
  void Seal();
  bool Empty() const { return groups_.empty(); }

  // What was spent is taken from `budget`. OverBudget when the budget ran
  // out before an expression was found to match and before all were found
  // not to. Not const: automata keep the states they build.
  MatchOutcome MatchesWhole(const std::wstring& url, uint64_t& budget);

  // Bytes of states kept by all automata together, and the most kept.
  size_t StateBytes() const { return stateBytes_; }
  static constexpr size_t STATE_BYTES_LIMIT = size_t(32) << 20;
  // Building a group's automaton: its instructions are cheap to set up, the
  // ranges of its sets are sorted into classes.
  static constexpr uint64_t BUILD_STEPS_PER_INSTRUCTION = 1;
  static constexpr uint64_t BUILD_STEPS_PER_RANGE = 32;
  // The pass of the literal index over the URL, per character.
  static constexpr uint64_t INDEX_STEPS_PER_UNIT = 2;
  size_t GroupCount() const { return groups_.size(); }

 private:
  struct Group {
    Group();
    Group(Group&&) noexcept;
    Group& operator=(Group&&) noexcept;
    ~Group();
    // Until their matchers are built, which take them over. Expressions
    // with look-arounds apart, so that the others keep the fast automaton.
    UrlProgram program;
    UrlProgram lookAroundProgram;
    bool built = false;
    std::unique_ptr<UrlAutomaton> automaton;
    std::unique_ptr<LookAroundMatcher> lookAround;
  };

  uint32_t GroupFor(const std::wstring& literal);
  MatchOutcome MatchGroup(Group& group, const std::wstring& url, uint64_t& budget);
  // Builds the group's matchers, charged to `budget`; false when it cannot pay.
  bool BuildGroup(Group& group, uint64_t& budget);
  void ForgetStatesPastLimit();

  std::vector<Group> groups_;
  static constexpr uint32_t NO_GROUP = 0xFFFFFFFFu;
  uint32_t withoutLiteral_ = NO_GROUP;
  // While adding: each literal's group. Sealed: the index, whose literal i
  // is group literalGroups_[i].
  std::unordered_map<std::wstring, uint32_t> groupOfLiteral_;
  std::vector<uint32_t> literalGroups_;
  bool sealed_ = false;
  LiteralIndex index_;
  std::vector<uint32_t> found_;
  size_t cost_ = 0;
  size_t stateBytes_ = 0;
};
