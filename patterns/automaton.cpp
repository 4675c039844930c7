#include "patterns/automaton.h"

#include <algorithm>
#include <limits>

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

size_t UrlAutomaton::StateHash::operator()(int32_t index) const {
  const State& state = (*states)[index];
  size_t hash = 14695981039346656037ull & std::numeric_limits<size_t>::max();
  for (uint32_t at : state.waiting) hash = (hash ^ at) * 1099511628211ull;
  return hash ^ (state.atStart ? 1 : 0) ^ (state.afterWordUnit ? 2 : 0);
}

bool UrlAutomaton::StateEqual::operator()(int32_t a, int32_t b) const {
  const State& x = (*states)[a];
  const State& y = (*states)[b];
  return x.atStart == y.atStart && x.afterWordUnit == y.afterWordUnit && x.waiting == y.waiting;
}

UrlAutomaton::UrlAutomaton(UrlProgram program)
    : program_(std::move(program)), stateIndex_(64, StateHash{&states_}, StateEqual{&states_}) {
  // Word units apart too, for the word-boundary assertions.
  classStarts_ = ClassStarts(program_.Sets(), {0, '0', '9' + 1, 'A', 'Z' + 1, '_', '_' + 1, 'a', 'z' + 1});
  classCount_ = static_cast<uint32_t>(classStarts_.size());
  for (uint32_t start : classStarts_) classIsWordUnit_.push_back(IsWordUnit(start) ? 1 : 0);
  asciiClasses_.resize(128);
  for (uint32_t unit = 0; unit < 128; ++unit) {
    asciiClasses_[unit] = static_cast<uint32_t>(
        std::upper_bound(classStarts_.begin(), classStarts_.end(), unit) - classStarts_.begin() - 1);
  }
  visitedBits_.assign((program_.Instructions().size() + 63) / 64, 0);
  ResetStates();
}

uint32_t UrlAutomaton::ClassOf(uint32_t unit) const {
  if (unit < 128) return asciiClasses_[unit];
  return static_cast<uint32_t>(std::upper_bound(classStarts_.begin(), classStarts_.end(), unit) -
                               classStarts_.begin() - 1);
}

void UrlAutomaton::ResetStates() {
  // Fresh containers: clearing would keep their memory.
  stateIndex_ = std::unordered_set<int32_t, StateHash, StateEqual>(64, StateHash{&states_}, StateEqual{&states_});
  states_ = std::vector<State>();
  transitions_ = std::vector<int32_t>();
  sparseTransitions_ = std::unordered_map<uint64_t, int32_t>();
  stateBytes_ = 0;
  State start;
  start.waiting = program_.Starts();
  start.atStart = true;
  start_ = Intern(std::move(start));
  dead_ = Intern(State());
}

int32_t UrlAutomaton::Intern(State state) {
  // Flags that no instruction can see would only split states.
  if (!program_.UsesWordBoundaries()) state.afterWordUnit = false;
  if (state.waiting.empty()) state.atStart = state.afterWordUnit = false;
  states_.push_back(std::move(state));
  int32_t index = static_cast<int32_t>(states_.size() - 1);
  auto found = stateIndex_.find(index);
  if (found != stateIndex_.end()) {
    states_.pop_back();
    return *found;
  }
  stateIndex_.insert(index);
  size_t rowBytes = 0;
  if (DenseRows()) {
    transitions_.resize(transitions_.size() + classCount_, -1);
    rowBytes = classCount_ * sizeof(int32_t);
  }
  stateBytes_ += sizeof(State) + states_.back().waiting.capacity() * sizeof(uint32_t) + rowBytes + 4 * sizeof(void*);
  return index;
}

bool UrlAutomaton::Close(const std::vector<uint32_t>& waiting, const Context& context, uint64_t& cost) {
  consumers_.clear();
  visited_.clear();
  bool accepts = false;
  pending_.assign(waiting.rbegin(), waiting.rend());
  const std::vector<Instruction>& instructions = program_.Instructions();
  while (!pending_.empty()) {
    uint32_t at = pending_.back();
    pending_.pop_back();
    uint64_t bit = uint64_t(1) << (at % 64);
    if (visitedBits_[at / 64] & bit) continue;
    visitedBits_[at / 64] |= bit;
    visited_.push_back(at);
    ++cost;
    const Instruction& instruction = instructions[at];
    switch (instruction.op) {
      case Instruction::Op::Consume:
        consumers_.push_back(at);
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
        if (Holds(static_cast<Assertion>(instruction.x), context.atStart, context.afterWordUnit, context.atEnd,
                  context.beforeWordUnit)) {
          pending_.push_back(at + 1);
        }
        break;
    }
  }
  for (uint32_t at : visited_) visitedBits_[at / 64] = 0;
  return accepts;
}

int32_t UrlAutomaton::Step(int32_t from, uint32_t unitClass, uint64_t& cost) {
  bool beforeWordUnit = classIsWordUnit_[unitClass] != 0;
  uint64_t visited = 0;
  {
    const State& state = states_[from];
    Close(state.waiting, Context{state.atStart, state.afterWordUnit, false, beforeWordUnit}, visited);
  }
  // Every unit of a class is in the same sets, so its first one stands for all.
  uint32_t unit = classStarts_[unitClass];
  State next;
  next.afterWordUnit = beforeWordUnit;
  for (uint32_t at : consumers_) {
    if (SetContains(program_.Sets()[program_.Instructions()[at].x], unit)) next.waiting.push_back(at + 1);
  }
  visited += consumers_.size();
  cost += visited * BUILD_STEPS_PER_INSTRUCTION + BUILD_STEPS_PER_STATE;
  std::sort(next.waiting.begin(), next.waiting.end());
  if (stateBytes_ > STATE_BYTES_LIMIT) {
    // Start over rather than grow: URLs that keep meeting new states are
    // paid for by the budget, not by memory.
    ResetStates();
    return Intern(std::move(next));
  }
  int32_t to = Intern(std::move(next));
  SetTransition(from, unitClass, to);
  return to;
}

int32_t UrlAutomaton::Transition(int32_t from, uint32_t unitClass) const {
  if (DenseRows()) return transitions_[static_cast<size_t>(from) * classCount_ + unitClass];
  auto found = sparseTransitions_.find(uint64_t(from) * classCount_ + unitClass);
  return found == sparseTransitions_.end() ? -1 : found->second;
}

void UrlAutomaton::SetTransition(int32_t from, uint32_t unitClass, int32_t to) {
  if (DenseRows()) {
    transitions_[static_cast<size_t>(from) * classCount_ + unitClass] = to;
    return;
  }
  sparseTransitions_[uint64_t(from) * classCount_ + unitClass] = to;
  stateBytes_ += sizeof(uint64_t) + sizeof(int32_t) + 3 * sizeof(void*);
}

bool UrlAutomaton::AcceptsAtEnd(int32_t state, uint64_t& cost) {
  if (states_[state].acceptsAtEnd < 0) {
    const State& s = states_[state];
    uint64_t visited = 0;
    states_[state].acceptsAtEnd = Close(s.waiting, Context{s.atStart, s.afterWordUnit, true, false}, visited) ? 1 : 0;
    cost += visited * BUILD_STEPS_PER_INSTRUCTION;
  }
  return states_[state].acceptsAtEnd == 1;
}

UrlAutomaton::Outcome UrlAutomaton::MatchesWhole(const std::wstring& url, uint64_t& budget) {
  uint64_t cost = 0;
  int32_t state = start_;
  for (wchar_t character : url) {
    if (state == dead_) break;
    uint32_t unitClass = ClassOf(static_cast<uint32_t>(character));
    int32_t next = Transition(state, unitClass);
    if (next < 0) next = Step(state, unitClass, cost);
    if (++cost > budget) {
      budget = 0;
      return Outcome::OverBudget;
    }
    state = next;
  }
  bool accepts = state != dead_ && AcceptsAtEnd(state, cost);
  if (cost > budget) {
    budget = 0;
    return Outcome::OverBudget;
  }
  budget -= cost;
  return accepts ? Outcome::Matches : Outcome::DoesNotMatch;
}
