#pragma once
#include <cstdint>
#include <vector>

#include "patterns/code_unit_set.h"

constexpr uint32_t UNBOUNDED = 0xFFFFFFFFu;

// One item of a parsed expression; children are indexes into the same tree.
struct Node {
  enum class Kind : uint8_t { Empty, Unit, Set, Assert, Concatenation, Alternation, Repeat };
  Kind kind = Kind::Empty;
  uint32_t value = 0;  // Unit: the code unit; Set: index into the tree's sets; Assert: the assertion
  uint32_t min = 0;
  uint32_t max = 0;
  std::vector<uint32_t> children;
  uint64_t size = 0;  // instructions it compiles to
};

struct SyntaxTree {
  std::vector<Node> nodes;
  std::vector<CodeUnitSet> sets;
  uint32_t root = 0;
  bool usesWordBoundaries = false;
};
