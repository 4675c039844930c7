#include "patterns/pattern_set.h"

#include <algorithm>
#include <utility>

#include "patterns/automaton.h"
#include "patterns/look_around_matcher.h"
#include "patterns/parser.h"
#include "patterns/syntax_tree.h"

UrlPatternSet::Group::Group() = default;
UrlPatternSet::Group::Group(Group&&) noexcept = default;
UrlPatternSet::Group& UrlPatternSet::Group::operator=(Group&&) noexcept = default;
UrlPatternSet::Group::~Group() = default;

UrlPatternSet::UrlPatternSet() = default;
UrlPatternSet::UrlPatternSet(UrlPatternSet&&) noexcept = default;
UrlPatternSet& UrlPatternSet::operator=(UrlPatternSet&&) noexcept = default;
UrlPatternSet::~UrlPatternSet() = default;

ExpressionFault UrlPatternSet::Add(const std::wstring& expression, size_t room) {
  SyntaxTree tree;
  ExpressionFault fault = ParseExpression(expression, room, tree);
  if (fault != ExpressionFault::None) return fault;
  // Its sets count before it is compiled (AppendParsed refuses it past the
  // room), so a few patterns of huge classes cannot pass for small ones.
  Pending pending;
  fault = pending.program.AppendParsed(tree, room);
  if (fault != ExpressionFault::None) return fault;
  pending.choices = RequiredLiteralChoices(tree);
  pending.lookArounds = tree.usesLookArounds;
  if (pending.choices.empty()) pending.isSequence = ClassSequenceOf(tree, pending.sequence);
  // Its instructions and the ranges of its classes, each class counted for
  // every expression that has it (each group keeps its own); a single unit
  // costs no more than the instruction that reads it.
  cost_ += pending.program.Instructions().size();
  for (const CodeUnitSet& set : pending.program.Sets()) cost_ += IsSingleUnit(set) ? 0 : set.size();
  pending_.push_back(std::move(pending));
  sealed_ = false;
  return ExpressionFault::None;
}

const LiteralChoice* UrlPatternSet::Rarest(const Pending& pending,
                                           const std::unordered_map<std::wstring, uint32_t>& sharers) {
  // Common parts of URLs last whatever their count, then the fewest
  // expressions to try, then the longest shortest literal.
  struct Score {
    bool common;
    uint64_t sharers;
    size_t shortest;
    bool operator<(const Score& other) const {
      if (common != other.common) return !common;
      if (sharers != other.sharers) return sharers < other.sharers;
      return shortest > other.shortest;
    }
  };
  const LiteralChoice* best = nullptr;
  Score bestScore{};
  for (const LiteralChoice& choice : pending.choices) {
    Score score{false, 0, SIZE_MAX};
    for (const std::wstring& literal : choice) {
      score.common = score.common || IsCommonUrlPart(literal);
      score.sharers += sharers.at(literal);
      score.shortest = std::min(score.shortest, literal.size());
    }
    if (best == nullptr || score < bestScore) {
      best = &choice;
      bestScore = score;
    }
  }
  return best;
}

void UrlPatternSet::Seal() {
  // How many expressions list each literal.
  std::unordered_map<std::wstring, uint32_t> sharers;
  for (const Pending& pending : pending_) {
    for (const LiteralChoice& choice : pending.choices) {
      for (const std::wstring& literal : choice) ++sharers[literal];
    }
  }
  // The literals each group is kept under: those of earlier seals first.
  std::vector<std::pair<std::wstring, uint32_t>> held;
  for (size_t i = 0; i < literals_.size(); ++i) {
    for (uint32_t at = literalGroupStart_[i]; at < literalGroupStart_[i + 1]; ++at) {
      held.emplace_back(std::move(literals_[i]), literalGroups_[at]);
    }
  }
  // The group still taking expressions under each choice, by its literals
  // joined.
  std::unordered_map<std::wstring, uint32_t> open;
  std::vector<uint32_t> touched;
  groups_.reserve(groups_.size() + pending_.size());
  for (Pending& pending : pending_) {
    const LiteralChoice* choice = Rarest(pending, sharers);
    if (choice == nullptr && pending.isSequence) {
      sequences_.Add(pending.sequence);
      continue;
    }
    std::wstring key;
    if (choice != nullptr) {
      for (const std::wstring& literal : *choice) key += literal + L'\0';
    }
    auto found = open.find(key);
    uint32_t group;
    if (found != open.end() && groups_[found->second].members < MOST_PER_GROUP) {
      group = found->second;
    } else {
      group = static_cast<uint32_t>(groups_.size());
      groups_.emplace_back();
      touched.push_back(group);
      open[key] = group;
      if (choice == nullptr) {
        withoutLiteral_.push_back(group);
      } else {
        for (const std::wstring& literal : *choice) held.emplace_back(literal, group);
      }
    }
    Group& into = groups_[group];
    UrlProgram& program = pending.lookArounds ? into.lookAroundProgram : into.program;
    // The first expression of a group is taken as it stands.
    if (program.Starts().empty()) {
      program = std::move(pending.program);
    } else {
      program.Absorb(pending.program);
    }
    ++into.members;
    pending.program = UrlProgram();
  }
  pending_ = std::vector<Pending>();
  for (uint32_t group : touched) {
    groups_[group].program.ReleaseIndexes();
    groups_[group].lookAroundProgram.ReleaseIndexes();
  }
  std::sort(held.begin(), held.end());
  literals_.clear();
  literalGroupStart_.clear();
  literalGroups_.clear();
  for (size_t i = 0; i < held.size(); ++i) {
    if (i == 0 || held[i].first != held[i - 1].first) {
      literalGroupStart_.push_back(static_cast<uint32_t>(literalGroups_.size()));
      literals_.push_back(std::move(held[i].first));
    }
    literalGroups_.push_back(held[i].second);
  }
  literalGroupStart_.push_back(static_cast<uint32_t>(literalGroups_.size()));
  literals_.shrink_to_fit();
  literalGroups_.shrink_to_fit();
  index_ = LiteralIndex(literals_);
  groupStamp_.assign(groups_.size(), 0);
  stamp_ = 0;
  sealed_ = true;
}

namespace {

uint64_t BuildCost(const UrlProgram& program) {
  uint64_t instructions = program.Instructions().size();
  uint64_t ranges = program.Cost() - instructions;
  return UrlPatternSet::BUILD_STEPS_PER_INSTRUCTION * instructions + UrlPatternSet::BUILD_STEPS_PER_RANGE * ranges +
         2 * UrlAutomaton::BUILD_STEPS_PER_STATE;
}

}  // namespace

bool UrlPatternSet::BuildGroup(Group& group, uint64_t& budget) {
  uint64_t cost = BuildCost(group.program) + BuildCost(group.lookAroundProgram);
  if (cost > budget) {
    budget = 0;
    return false;
  }
  budget -= cost;
  if (!group.program.Starts().empty()) group.automaton = std::make_unique<UrlAutomaton>(std::move(group.program));
  if (!group.lookAroundProgram.Starts().empty()) {
    group.lookAround = std::make_unique<LookAroundMatcher>(std::move(group.lookAroundProgram));
  }
  group.program = UrlProgram();
  group.lookAroundProgram = UrlProgram();
  group.built = true;
  return true;
}

MatchOutcome UrlPatternSet::MatchGroup(Group& group, const std::wstring& url, uint64_t& budget) {
  if (!group.built && !BuildGroup(group, budget)) return MatchOutcome::OverBudget;
  MatchOutcome outcome = MatchOutcome::DoesNotMatch;
  if (group.automaton) {
    size_t before = group.automaton->StateBytes();
    outcome = group.automaton->MatchesWhole(url, budget);
    stateBytes_ = stateBytes_ - before + group.automaton->StateBytes();
    if (outcome == MatchOutcome::Matches) return outcome;
  }
  if (group.lookAround) {
    MatchOutcome lookAroundOutcome = group.lookAround->MatchesWhole(url, budget);
    if (lookAroundOutcome != MatchOutcome::DoesNotMatch) return lookAroundOutcome;
  }
  return outcome;
}

void UrlPatternSet::ForgetStatesPastLimit() {
  if (stateBytes_ <= STATE_BYTES_LIMIT) return;
  stateBytes_ = 0;
  for (Group& group : groups_) {
    if (!group.automaton) continue;
    group.automaton->ForgetStates();
    stateBytes_ += group.automaton->StateBytes();
  }
}

MatchOutcome UrlPatternSet::MatchesWhole(const std::wstring& url, uint64_t& budget) {
  if (!sealed_) Seal();
  // The pass over the URL, and a step per literal found.
  uint64_t cost = INDEX_STEPS_PER_UNIT * url.size();
  if (cost > budget) {
    budget = 0;
    return MatchOutcome::OverBudget;
  }
  budget -= cost;
  index_.Find(url, found_);
  if (++stamp_ == 0) {
    std::fill(groupStamp_.begin(), groupStamp_.end(), 0);
    stamp_ = 1;
  }
  // Each group once, however many of its literals the URL holds.
  toTry_.clear();
  for (uint32_t literal : found_) {
    for (uint32_t at = literalGroupStart_[literal]; at < literalGroupStart_[literal + 1]; ++at) {
      uint32_t group = literalGroups_[at];
      if (groupStamp_[group] == stamp_) continue;
      groupStamp_[group] = stamp_;
      toTry_.push_back(group);
    }
  }
  size_t withLiteral = toTry_.size();
  toTry_.insert(toTry_.end(), withoutLiteral_.begin(), withoutLiteral_.end());
  uint64_t lookups = found_.size() + toTry_.size();
  if (lookups > budget) {
    budget = 0;
    return MatchOutcome::OverBudget;
  }
  budget -= lookups;
  bool undecided = false;
  if (MatchGroups(0, withLiteral, url, budget, undecided) == MatchOutcome::Matches) return MatchOutcome::Matches;
  MatchOutcome outcome = sequences_.MatchesWhole(url, budget);
  if (outcome == MatchOutcome::Matches) return outcome;
  if (outcome == MatchOutcome::OverBudget) undecided = true;
  if (MatchGroups(withLiteral, toTry_.size(), url, budget, undecided) == MatchOutcome::Matches) return MatchOutcome::Matches;
  return undecided ? MatchOutcome::OverBudget : MatchOutcome::DoesNotMatch;
}

MatchOutcome UrlPatternSet::MatchGroups(size_t first, size_t last, const std::wstring& url, uint64_t& budget,
                                        bool& undecided) {
  for (size_t i = first; i < last; ++i) {
    MatchOutcome outcome = MatchGroup(groups_[toTry_[i]], url, budget);
    ForgetStatesPastLimit();
    if (outcome == MatchOutcome::Matches) return outcome;
    // A later group may still match, which decides as well.
    if (outcome == MatchOutcome::OverBudget) undecided = true;
  }
  return MatchOutcome::DoesNotMatch;
}
