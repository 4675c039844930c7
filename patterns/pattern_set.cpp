#include "patterns/pattern_set.h"

#include "patterns/automaton.h"
#include "patterns/look_around_matcher.h"
#include "patterns/parser.h"
#include "patterns/required_literal.h"
#include "patterns/syntax_tree.h"

UrlPatternSet::Group::Group() = default;
UrlPatternSet::Group::Group(Group&&) noexcept = default;
UrlPatternSet::Group& UrlPatternSet::Group::operator=(Group&&) noexcept = default;
UrlPatternSet::Group::~Group() = default;

UrlPatternSet::UrlPatternSet() = default;
UrlPatternSet::UrlPatternSet(UrlPatternSet&&) noexcept = default;
UrlPatternSet& UrlPatternSet::operator=(UrlPatternSet&&) noexcept = default;
UrlPatternSet::~UrlPatternSet() = default;

uint32_t UrlPatternSet::GroupFor(const std::wstring& literal) {
  if (literal.empty()) {
    if (withoutLiteral_ == NO_GROUP) {
      withoutLiteral_ = static_cast<uint32_t>(groups_.size());
      groups_.emplace_back();
    }
    return withoutLiteral_;
  }
  auto found = groupOfLiteral_.find(literal);
  if (found != groupOfLiteral_.end()) return found->second;
  uint32_t group = static_cast<uint32_t>(groups_.size());
  groups_.emplace_back();
  groupOfLiteral_.emplace(literal, group);
  return group;
}

ExpressionFault UrlPatternSet::Add(const std::wstring& expression, size_t room) {
  SyntaxTree tree;
  ExpressionFault fault = ParseExpression(expression, room, tree);
  if (fault != ExpressionFault::None) return fault;
  // Its sets count before it is compiled (AppendParsed refuses it past the
  // room), so a few patterns of huge classes cannot pass for small ones.
  Group& group = groups_[GroupFor(RequiredLiteral(tree))];
  UrlProgram& program = tree.usesLookArounds ? group.lookAroundProgram : group.program;
  size_t before = program.Cost();
  fault = program.AppendParsed(tree, room);
  if (fault != ExpressionFault::None) return fault;
  cost_ += program.Cost() - before;
  sealed_ = false;
  return ExpressionFault::None;
}

void UrlPatternSet::Seal() {
  std::vector<std::wstring> literals;
  literals.reserve(groupOfLiteral_.size());
  literalGroups_.clear();
  for (const auto& entry : groupOfLiteral_) {
    literals.push_back(entry.first);
    literalGroups_.push_back(entry.second);
  }
  index_ = LiteralIndex(literals);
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
  for (uint32_t& literal : found_) literal = literalGroups_[literal];
  if (withoutLiteral_ != NO_GROUP) found_.push_back(withoutLiteral_);
  if (found_.size() > budget) {
    budget = 0;
    return MatchOutcome::OverBudget;
  }
  budget -= found_.size();
  bool undecided = false;
  for (uint32_t group : found_) {
    MatchOutcome outcome = MatchGroup(groups_[group], url, budget);
    ForgetStatesPastLimit();
    if (outcome == MatchOutcome::Matches) return outcome;
    // A later group may still match, which decides as well.
    if (outcome == MatchOutcome::OverBudget) undecided = true;
  }
  return undecided ? MatchOutcome::OverBudget : MatchOutcome::DoesNotMatch;
}
