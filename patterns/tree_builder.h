#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "patterns/program.h"
#include "patterns/syntax_tree.h"

// Sizes saturate well above any room, so that sums and products of repeats
// cannot wrap around whatever the counts.
constexpr uint64_t SIZE_CAP = uint64_t(1) << 40;

inline uint64_t SizeSum(uint64_t a, uint64_t b) { return std::min(a + b, SIZE_CAP); }

inline uint64_t SizeTimes(uint64_t size, uint64_t count) {
  if (size == 0 || count == 0) return 0;
  return size > SIZE_CAP / count ? SIZE_CAP : size * count;
}

// Adds the nodes of a syntax tree as the parser reads them, each with what
// it compiles to (size), what the emitter visits to write it (work) and how
// deeply it nests, and the tree's counts of what is written once: sets,
// units and look-around bodies.
class SyntaxTreeBuilder {
 public:
  // Room for the nodes of a text of `textSize` units.
  SyntaxTreeBuilder(SyntaxTree& tree, size_t textSize);

  const Node& At(uint32_t index) const { return nodes_[index]; }

  uint32_t NewNode(Node node);
  uint32_t NewEmpty(uint32_t nesting);
  uint32_t NewUnit(uint32_t unit);
  uint32_t NewSet(CodeUnitSet set);
  uint32_t NewAssertion(Assertion assertion);
  // Concatenation or Alternation.
  uint32_t NewComposite(Node::Kind kind, const std::vector<uint32_t>& children);
  uint32_t NewRepeat(uint32_t child, uint32_t min, uint32_t max);
  uint32_t NewLookAround(LookAroundKind kind, uint32_t body);

  // A group around the node: one more level of nesting.
  void Enclose(uint32_t index) { nodes_[index].nesting += 1; }
  void NoteStackedQuantifiers() { tree_.stacksQuantifiers = true; }

 private:
  uint32_t NewLeaf(Node::Kind kind, uint32_t value);

  SyntaxTree& tree_;
  std::vector<Node>& nodes_;
  std::unordered_set<uint32_t> units_;
};
