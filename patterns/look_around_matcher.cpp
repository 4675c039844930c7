#include "patterns/look_around_matcher.h"

#include <algorithm>

LookAroundMatcher::LookAroundMatcher(UrlProgram program) : program_(std::move(program)) {
  mark_.assign(program_.Instructions().size(), 0);
  holds_.resize(program_.LookArounds().size());
}

bool LookAroundMatcher::Holds(uint32_t assertion, const std::wstring& url, size_t position) const {
  if (assertion >= LOOK_AROUND_ASSERTIONS) return holds_[assertion - LOOK_AROUND_ASSERTIONS][position];
  bool afterWordUnit = position > 0 && IsWordUnit(static_cast<uint32_t>(url[position - 1]));
  bool beforeWordUnit = position < url.size() && IsWordUnit(static_cast<uint32_t>(url[position]));
  switch (static_cast<Assertion>(assertion)) {
    case Assertion::TextStart:
      return position == 0;
    case Assertion::TextEnd:
      return position == url.size();
    case Assertion::WordBoundary:
      return afterWordUnit != beforeWordUnit;
    case Assertion::NotWordBoundary:
      return afterWordUnit == beforeWordUnit;
  }
  return false;
}

bool LookAroundMatcher::Follow(const std::vector<uint32_t>& from, const std::wstring& url, size_t position,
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
        if (Holds(instruction.x, url, position)) pending_.push_back(at + 1);
        break;
    }
  }
  return accepts;
}

bool LookAroundMatcher::Pass(const std::wstring& url, const std::vector<uint32_t>& starts, Direction direction,
                             bool everywhere, std::vector<bool>& accepted, uint64_t budget, uint64_t& cost) {
  size_t length = url.size();
  accepted.assign(length + 1, false);
  std::vector<uint32_t> waiting = starts;
  std::vector<uint32_t> consumers;
  for (size_t step = 0; step <= length; ++step) {
    size_t position = direction == Direction::Forward ? step : length - step;
    if (everywhere && step > 0) waiting.insert(waiting.end(), starts.begin(), starts.end());
    accepted[position] = Follow(waiting, url, position, consumers, cost);
    ++cost;
    if (cost > budget) return false;
    if (step == length) break;
    uint32_t unit = static_cast<uint32_t>(url[direction == Direction::Forward ? position : position - 1]);
    waiting.clear();
    for (uint32_t at : consumers) {
      if (SetContains(program_.Sets()[program_.Instructions()[at].x], unit)) waiting.push_back(at + 1);
    }
    cost += consumers.size();
    if (waiting.empty() && !everywhere) break;
  }
  return cost <= budget;
}

MatchOutcome LookAroundMatcher::MatchesWhole(const std::wstring& url, uint64_t& budget) {
  uint64_t cost = 0;
  const std::vector<LookAround>& lookArounds = program_.LookArounds();
  // Each pass costs a step per position at least: refused before its
  // answers take memory.
  if (lookArounds.size() > 0 && (url.size() + 1) > budget / lookArounds.size()) {
    budget = 0;
    return MatchOutcome::OverBudget;
  }
  // Inner look-arounds have the later indexes.
  for (size_t i = lookArounds.size(); i-- > 0;) {
    const LookAround& lookAround = lookArounds[i];
    Direction direction = lookAround.ahead ? Direction::Backward : Direction::Forward;
    if (!Pass(url, {lookAround.start}, direction, true, holds_[i], budget, cost)) {
      budget = 0;
      return MatchOutcome::OverBudget;
    }
    if (lookAround.negated) holds_[i].flip();
  }
  std::vector<bool> accepted;
  if (!Pass(url, program_.Starts(), Direction::Forward, false, accepted, budget, cost)) {
    budget = 0;
    return MatchOutcome::OverBudget;
  }
  budget -= cost;
  return accepted[url.size()] ? MatchOutcome::Matches : MatchOutcome::DoesNotMatch;
}
