#include "patterns/look_around_matcher.h"

#include <algorithm>

namespace {

bool Holds(Assertion assertion, bool atStart, bool afterWordUnit, bool atEnd, bool beforeWordUnit) {
  switch (assertion) {
    case Assertion::TextStart:
      return atStart;
    case Assertion::TextEnd:
      return atEnd;
    case Assertion::WordBoundary:
      return afterWordUnit != beforeWordUnit;
    case Assertion::NotWordBoundary:
      return afterWordUnit == beforeWordUnit;
  }
  return false;
}

}  // namespace

LookAroundMatcher::LookAroundMatcher(UrlProgram program) : program_(std::move(program)) {
  mark_.assign(program_.Instructions().size(), 0);
}

bool LookAroundMatcher::Follow(const std::vector<uint32_t>& from, const Position& position,
                               std::vector<uint32_t>& into, uint64_t& cost) {
  into.clear();
  if (++stamp_ == 0) {
    std::fill(mark_.begin(), mark_.end(), 0);
    stamp_ = 1;
  }
  bool accepts = false;
  pending_.assign(from.rbegin(), from.rend());
  const std::vector<Instruction>& instructions = program_.Instructions();
  while (!pending_.empty()) {
    uint32_t at = pending_.back();
    pending_.pop_back();
    if (mark_[at] == stamp_) continue;
    mark_[at] = stamp_;
    ++cost;
    const Instruction& instruction = instructions[at];
    switch (instruction.op) {
      case Instruction::Op::Consume:
        into.push_back(at);
        break;
      case Instruction::Op::Accept:
        accepts = true;
        break;
      case Instruction::Op::Jump:
        pending_.push_back(instruction.x);
        break;
      case Instruction::Op::Fork:
        pending_.push_back(instruction.y);
        pending_.push_back(instruction.x);
        break;
      case Instruction::Op::Assert:
        if (Holds(static_cast<Assertion>(instruction.x), position.atStart, position.afterWordUnit, position.atEnd,
                  position.beforeWordUnit)) {
          pending_.push_back(at + 1);
        }
        break;
    }
  }
  return accepts;
}

MatchOutcome LookAroundMatcher::MatchesWhole(const std::wstring& url, uint64_t& budget) {
  uint64_t cost = 0;
  std::vector<uint32_t> waiting = program_.Starts();
  std::vector<uint32_t> consumers;
  bool afterWordUnit = false;
  for (size_t i = 0; i <= url.size(); ++i) {
    bool atEnd = i == url.size();
    uint32_t unit = atEnd ? 0 : static_cast<uint32_t>(url[i]);
    bool beforeWordUnit = !atEnd && IsWordUnit(unit);
    bool accepts = Follow(waiting, Position{i == 0, afterWordUnit, atEnd, beforeWordUnit}, consumers, cost);
    if (cost > budget) {
      budget = 0;
      return MatchOutcome::OverBudget;
    }
    if (atEnd) {
      budget -= cost;
      return accepts ? MatchOutcome::Matches : MatchOutcome::DoesNotMatch;
    }
    waiting.clear();
    for (uint32_t at : consumers) {
      if (SetContains(program_.Sets()[program_.Instructions()[at].x], unit)) waiting.push_back(at + 1);
    }
    cost += consumers.size();
    if (waiting.empty()) break;
    afterWordUnit = beforeWordUnit;
  }
  if (cost > budget) {
    budget = 0;
    return MatchOutcome::OverBudget;
  }
  budget -= cost;
  return MatchOutcome::DoesNotMatch;
}
