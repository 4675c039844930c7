#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "patterns/class_sequence.h"
#include "patterns/literal_index.h"
#include "patterns/match_outcome.h"
#include "patterns/program.h"
#include "patterns/required_literal.h"

// Steps one check of one list against one URL may take: a step per
// character read, and for each state met for the first time what building
// it costs. Measured with tools/url_bench, this is well under 50 ms even for
// the 32-bit exe; a check that needs more decides nothing, and the list's
// policy counts it the way that sends the URL back to Chrome.
constexpr uint64_t LIST_CHECK_BUDGET = 4000000;

class UrlAutomaton;
class LookAroundMatcher;

// Many expressions, each matched against whole URLs, that decide together
// whether some one of them matches. Each expression is kept under the
// literals that tell it apart from the others (of those it requires, the
// ones fewest other expressions share: a run of its own, or a run from each
// branch of an alternation); one pass over the URL finds the literals it
// holds, and only the expressions under those (and the few without any) are
// matched, in groups of at most MOST_PER_GROUP that share their literals,
// each by its own small automaton that keeps its states between URLs. So a
// list of thousands decides a URL in about the time of a few expressions,
// however many of them share a host.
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
  // Groups the expressions and builds the index of their literals once all
  // are in; a check before it does so itself.
  void Seal();
  bool Empty() const { return groups_.empty() && pending_.empty() && sequences_.Empty(); }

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
  // A group that grows past this is split: each new state of an automaton
  // costs in proportion to the expressions it follows.
  static constexpr size_t MOST_PER_GROUP = 256;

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
    uint32_t members = 0;
    std::unique_ptr<UrlAutomaton> automaton;
    std::unique_ptr<LookAroundMatcher> lookAround;
  };

  // An expression added and not yet grouped.
  struct Pending {
    UrlProgram program;
    std::vector<LiteralChoice> choices;
    bool lookArounds;
    // Without a literal: its run, when it is one (then not grouped).
    bool isSequence = false;
    ClassSequence sequence;
  };

  // The choice of `pending` that the fewest other expressions share, by
  // how many expressions list each literal.
  static const LiteralChoice* Rarest(const Pending& pending,
                                     const std::unordered_map<std::wstring, uint32_t>& sharers);
  MatchOutcome MatchGroup(Group& group, const std::wstring& url, uint64_t& budget);
  // Matches the groups in `toTry_` from `first` to `last`; `undecided` is
  // set when one ran out of budget.
  MatchOutcome MatchGroups(size_t first, size_t last, const std::wstring& url, uint64_t& budget, bool& undecided);
  // Builds the group's matchers, charged to `budget`; false when it cannot pay.
  bool BuildGroup(Group& group, uint64_t& budget);
  void ForgetStatesPastLimit();

  std::vector<Group> groups_;
  std::vector<Pending> pending_;
  // The groups of expressions without a literal: tried on every URL. Those
  // that are a run of classes are matched together instead.
  std::vector<uint32_t> withoutLiteral_;
  SequenceMatcher sequences_;
  // Sealed: literal i of the index is held by the groups
  // literalGroups_[literalGroupStart_[i] .. literalGroupStart_[i + 1]).
  std::vector<std::wstring> literals_;
  std::vector<uint32_t> literalGroupStart_;
  std::vector<uint32_t> literalGroups_;
  LiteralIndex index_;
  std::vector<uint32_t> found_;
  std::vector<uint32_t> toTry_;
  std::vector<uint32_t> groupStamp_;
  uint32_t stamp_ = 0;
  bool sealed_ = false;
  size_t cost_ = 0;
  size_t stateBytes_ = 0;
};
