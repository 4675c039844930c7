#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "patterns/program.h"
#include "patterns/syntax_tree.h"

// Writes a parsed expression as instructions: forks where the automaton may
// go two ways, copies of a repeated item for its counts. The body of each
// look-around follows as a program of its own, once however often the
// assertion is written; a look-ahead's body reversed, since it is read from
// the end of the URL.
class ExpressionEmitter {
 public:
  ExpressionEmitter(UrlProgram& program, const SyntaxTree& tree) : program_(program), tree_(tree) {}

  // The expression from its start to its accepting instruction, then the
  // bodies of its look-arounds.
  void EmitExpression(uint32_t root);

 private:
  struct PendingBody {
    uint32_t lookAround;  // index into the program's look-arounds
    uint32_t body;        // node
    bool reversed;
  };

  void Emit(uint32_t index);
  uint32_t Add(Instruction::Op op, uint32_t x = 0, uint32_t y = 0);
  Instruction& At(uint32_t index) { return program_.instructions_[index]; }
  void EmitAlternation(const std::vector<uint32_t>& branches);
  void EmitRepeat(uint32_t item, uint32_t min, uint32_t max);
  uint32_t LookAroundOf(uint32_t index);
  // The program's index of the tree's set `index`, interned on first use:
  // a class repeated a thousand times is hashed once, not per copy.
  uint32_t SetIndexOf(uint32_t index);
  // The same for the node `index`, a unit.
  uint32_t UnitSetIndexOf(uint32_t index);

  UrlProgram& program_;
  const SyntaxTree& tree_;
  bool reversed_ = false;
  std::unordered_map<uint32_t, uint32_t> lookArounds_;  // node -> the program's look-around
  std::vector<PendingBody> pending_;
  std::vector<uint32_t> setIndexes_;
  std::vector<uint32_t> unitSetIndexes_;
};
