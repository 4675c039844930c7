#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "patterns/match_outcome.h"
#include "patterns/program.h"

// Tells whether a URL is matched whole by any expression of a program. It
// reads the URL once and builds the states it meets as it goes, keeping them
// for later URLs up to a memory limit, so a decision costs one step per
// character once the states are known, and never more than its budget.
class UrlAutomaton {
 public:
  explicit UrlAutomaton(UrlProgram program);
  UrlAutomaton(const UrlAutomaton&) = delete;
  UrlAutomaton& operator=(const UrlAutomaton&) = delete;

  using Outcome = MatchOutcome;

  // One step per character read along a known state; building a new state
  // costs as many steps as the time it takes: a few per instruction visited
  // and some for the state itself. When `budget` runs out first, OverBudget.
  // What was spent is taken from `budget`.
  Outcome MatchesWhole(const std::wstring& url, uint64_t& budget);

  bool Empty() const { return program_.Starts().empty(); }
  // Drops the states built so far, as if none had been met yet.
  void ForgetStates() { ResetStates(); }
  // Bytes of states kept now, and the most it keeps.
  size_t StateBytes() const { return stateBytes_; }
  static constexpr size_t STATE_BYTES_LIMIT = size_t(8) << 20;
  static constexpr uint64_t BUILD_STEPS_PER_INSTRUCTION = 8;
  static constexpr uint64_t BUILD_STEPS_PER_STATE = 256;
  // Up to this many classes, each state has a row of transitions for all of
  // them; past it (sets of very many ranges) only the transitions met are
  // kept, so that a state costs no more than what was read from it.
  static constexpr uint32_t MOST_CLASSES_IN_A_ROW = 256;

 private:
  // The instructions a state waits at (before following forks and
  // assertions), and what the last character read was.
  struct State {
    std::vector<uint32_t> waiting;
    bool atStart = false;
    bool afterWordUnit = false;
    int8_t acceptsAtEnd = -1;  // unknown until asked
  };
  struct StateHash {
    const std::vector<State>* states;
    size_t operator()(int32_t index) const;
  };
  struct StateEqual {
    const std::vector<State>* states;
    bool operator()(int32_t a, int32_t b) const;
  };
  // What the instructions after a state can see of the text around them.
  struct Context {
    bool atStart;
    bool afterWordUnit;
    bool atEnd;
    bool beforeWordUnit;
  };

  uint32_t ClassOf(uint32_t unit) const;
  void ResetStates();
  int32_t Intern(State state);
  // Follows forks, jumps and assertions that hold from `waiting`, filling
  // `consumers_` with the consuming instructions reached; returns whether an
  // accepting one was reached and adds the instructions visited to `cost`.
  bool Close(const std::vector<uint32_t>& waiting, const Context& context, uint64_t& cost);
  int32_t Step(int32_t from, uint32_t unitClass, uint64_t& cost);
  int32_t Transition(int32_t from, uint32_t unitClass) const;
  void SetTransition(int32_t from, uint32_t unitClass, int32_t to);
  bool DenseRows() const { return classCount_ <= MOST_CLASSES_IN_A_ROW; }
  bool AcceptsAtEnd(int32_t state, uint64_t& cost);

  UrlProgram program_;
  // Units split into classes that every set of the program takes whole.
  std::vector<uint32_t> classStarts_;
  std::vector<uint32_t> asciiClasses_;
  std::vector<uint8_t> classIsWordUnit_;
  uint32_t classCount_ = 0;

  std::vector<State> states_;
  std::vector<int32_t> transitions_;  // state * classCount_ + class; -1 until built
  std::unordered_map<uint64_t, int32_t> sparseTransitions_;  // the same key, past MOST_CLASSES_IN_A_ROW
  std::unordered_set<int32_t, StateHash, StateEqual> stateIndex_;
  size_t stateBytes_ = 0;
  int32_t start_ = -1;
  int32_t dead_ = -1;

  // One bit per instruction, cleared after each walk through the
  // instructions it visited: a large program costs no memory to touch per
  // walk, and little to set up.
  std::vector<uint64_t> visitedBits_;
  std::vector<uint32_t> visited_;
  std::vector<uint32_t> pending_;
  std::vector<uint32_t> consumers_;
};
