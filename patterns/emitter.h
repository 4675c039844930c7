#pragma once
#include <cstdint>

#include "patterns/program.h"
#include "patterns/syntax_tree.h"

// Writes a parsed expression as instructions: forks where the automaton may
// go two ways, copies of a repeated item for its counts.
class ExpressionEmitter {
 public:
  ExpressionEmitter(UrlProgram& program, const SyntaxTree& tree) : program_(program), tree_(tree) {}

  void Emit(uint32_t index);

 private:
  uint32_t Add(Instruction::Op op, uint32_t x = 0, uint32_t y = 0);
  Instruction& At(uint32_t index) { return program_.instructions_[index]; }
  void EmitAlternation(const std::vector<uint32_t>& branches);
  void EmitRepeat(uint32_t item, uint32_t min, uint32_t max);

  UrlProgram& program_;
  const SyntaxTree& tree_;
};
