#include "patterns/tree_builder.h"

SyntaxTreeBuilder::SyntaxTreeBuilder(SyntaxTree& tree, size_t textSize) : tree_(tree), nodes_(tree.nodes) {
  nodes_.reserve(textSize + 1);
}

uint32_t SyntaxTreeBuilder::NewNode(Node node) {
  if (node.work == 0) node.work = 1;
  nodes_.push_back(std::move(node));
  return static_cast<uint32_t>(nodes_.size() - 1);
}

// What compiles to nothing matches the empty text, however it is repeated:
// kept as one empty node, so that no repeat walks it again.
uint32_t SyntaxTreeBuilder::NewEmpty(uint32_t nesting) {
  Node node;
  node.nesting = nesting;
  return NewNode(std::move(node));
}

uint32_t SyntaxTreeBuilder::NewLeaf(Node::Kind kind, uint32_t value) {
  Node node;
  node.kind = kind;
  node.value = value;
  node.size = 1;
  return NewNode(std::move(node));
}

// Most of a URL pattern is single characters: kept without a set of their own.
uint32_t SyntaxTreeBuilder::NewUnit(uint32_t unit) {
  if (units_.insert(unit).second) tree_.setRanges = SizeSum(tree_.setRanges, 1);
  return NewLeaf(Node::Kind::Unit, unit);
}

uint32_t SyntaxTreeBuilder::NewSet(CodeUnitSet set) {
  set = Normalised(std::move(set));
  if (IsSingleUnit(set)) return NewUnit(set[0].first);
  size_t rangesBefore = tree_.sets.Ranges();
  uint32_t index = tree_.sets.Intern(set);
  tree_.setRanges = SizeSum(tree_.setRanges, tree_.sets.Ranges() - rangesBefore);
  return NewLeaf(Node::Kind::Set, index);
}

uint32_t SyntaxTreeBuilder::NewAssertion(Assertion assertion) {
  if (assertion == Assertion::WordBoundary || assertion == Assertion::NotWordBoundary) {
    tree_.usesWordBoundaries = true;
  }
  return NewLeaf(Node::Kind::Assert, static_cast<uint32_t>(assertion));
}

uint32_t SyntaxTreeBuilder::NewComposite(Node::Kind kind, const std::vector<uint32_t>& children) {
  Node node;
  node.kind = kind;
  for (uint32_t child : children) node.nesting = std::max(node.nesting, nodes_[child].nesting);
  if (kind == Node::Kind::Concatenation) {
    for (uint32_t child : children) {
      if (nodes_[child].kind != Node::Kind::Empty) node.children.push_back(child);
    }
    if (node.children.empty()) return NewEmpty(node.nesting);
    if (node.children.size() == 1) {
      nodes_[node.children[0]].nesting = node.nesting;
      return node.children[0];
    }
  } else {
    node.children = children;
  }
  node.work = 1;
  for (uint32_t child : node.children) {
    node.size = SizeSum(node.size, nodes_[child].size);
    node.work = SizeSum(node.work, nodes_[child].work);
  }
  // A fork and a jump for every branch but the last.
  if (kind == Node::Kind::Alternation) node.size = SizeSum(node.size, 2 * (node.children.size() - 1));
  return NewNode(std::move(node));
}

uint32_t SyntaxTreeBuilder::NewRepeat(uint32_t child, uint32_t min, uint32_t max) {
  uint32_t nesting = nodes_[child].nesting + 1;
  if (nodes_[child].kind == Node::Kind::Empty) return NewEmpty(nesting);
  Node node;
  node.kind = Node::Kind::Repeat;
  node.min = min;
  node.max = max;
  node.nesting = nesting;
  node.children = {child};
  uint64_t size = nodes_[child].size;
  uint64_t copies;
  if (max == UNBOUNDED) {
    // Required copies, the last of which loops back; or a skippable loop.
    node.size = min == 0 ? SizeSum(size, 2) : SizeSum(SizeTimes(size, min), 1);
    copies = std::max<uint32_t>(min, 1);
  } else {
    node.size = SizeSum(SizeTimes(size, min), SizeTimes(SizeSum(size, 1), max - min));
    copies = max;
  }
  node.work = SizeSum(1, SizeTimes(nodes_[child].work, copies));
  if (max == 0) return NewEmpty(nesting);
  return NewNode(std::move(node));
}

uint32_t SyntaxTreeBuilder::NewLookAround(LookAroundKind kind, uint32_t body) {
  tree_.usesLookArounds = true;
  // The body is written once, as a program of its own with an accepting
  // instruction, however often the assertion is repeated.
  tree_.lookAroundSize = SizeSum(tree_.lookAroundSize, SizeSum(nodes_[body].size, 1));
  tree_.lookAroundWork = SizeSum(tree_.lookAroundWork, nodes_[body].work);
  Node node;
  node.kind = Node::Kind::LookAround;
  node.value = static_cast<uint32_t>(kind);
  node.size = 1;
  node.nesting = nodes_[body].nesting + 1;
  node.children = {body};
  return NewNode(std::move(node));
}
