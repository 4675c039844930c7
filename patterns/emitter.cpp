#include "patterns/emitter.h"

void ExpressionEmitter::EmitExpression(uint32_t root) {
  program_.starts_.push_back(program_.NextIndex());
  Emit(root);
  Add(Instruction::Op::Accept);
  // Bodies met while writing a body are added behind it: an inner
  // look-around always has a later index than the one that holds it.
  for (size_t i = 0; i < pending_.size(); ++i) {
    PendingBody body = pending_[i];
    program_.lookArounds_[body.lookAround].start = program_.NextIndex();
    reversed_ = body.reversed;
    Emit(body.body);
    Add(Instruction::Op::Accept);
  }
}

void ExpressionEmitter::Emit(uint32_t index) {
  const Node& node = tree_.nodes[index];
  switch (node.kind) {
    case Node::Kind::Empty:
      break;
    case Node::Kind::Unit:
      Add(Instruction::Op::Consume, UnitSetIndexOf(index));
      break;
    case Node::Kind::Set:
      Add(Instruction::Op::Consume, SetIndexOf(node.value));
      break;
    case Node::Kind::Assert:
      Add(Instruction::Op::Assert, node.value);
      break;
    case Node::Kind::LookAround:
      Add(Instruction::Op::Assert, LOOK_AROUND_ASSERTIONS + LookAroundOf(index));
      break;
    case Node::Kind::Concatenation:
      if (reversed_) {
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) Emit(*child);
      } else {
        for (uint32_t child : node.children) Emit(child);
      }
      break;
    case Node::Kind::Alternation:
      EmitAlternation(node.children);
      break;
    case Node::Kind::Repeat:
      EmitRepeat(node.children[0], node.min, node.max);
      break;
  }
}

uint32_t ExpressionEmitter::SetIndexOf(uint32_t index) {
  constexpr uint32_t UNSET = 0xFFFFFFFFu;
  if (setIndexes_.empty()) setIndexes_.assign(tree_.sets.Sets().size(), UNSET);
  if (setIndexes_[index] == UNSET) setIndexes_[index] = program_.SetIndex(tree_.sets[index]);
  return setIndexes_[index];
}

uint32_t ExpressionEmitter::UnitSetIndexOf(uint32_t index) {
  constexpr uint32_t UNSET = 0xFFFFFFFFu;
  if (unitSetIndexes_.empty()) unitSetIndexes_.assign(tree_.nodes.size(), UNSET);
  if (unitSetIndexes_[index] == UNSET) unitSetIndexes_[index] = program_.UnitSetIndex(tree_.nodes[index].value);
  return unitSetIndexes_[index];
}

uint32_t ExpressionEmitter::LookAroundOf(uint32_t index) {
  auto found = lookArounds_.find(index);
  if (found != lookArounds_.end()) return found->second;
  const Node& node = tree_.nodes[index];
  LookAroundKind kind = static_cast<LookAroundKind>(node.value);
  uint32_t lookAround = static_cast<uint32_t>(program_.lookArounds_.size());
  program_.lookArounds_.push_back({0, LooksAhead(kind), IsNegated(kind)});
  lookArounds_.emplace(index, lookAround);
  pending_.push_back({lookAround, node.children[0], LooksAhead(kind)});
  return lookAround;
}

uint32_t ExpressionEmitter::Add(Instruction::Op op, uint32_t x, uint32_t y) {
  uint32_t at = program_.NextIndex();
  program_.instructions_.push_back({op, x, y});
  return at;
}

void ExpressionEmitter::EmitAlternation(const std::vector<uint32_t>& branches) {
  std::vector<uint32_t> jumpsToEnd;
  for (size_t i = 0; i + 1 < branches.size(); ++i) {
    uint32_t fork = Add(Instruction::Op::Fork);
    At(fork).x = program_.NextIndex();
    Emit(branches[i]);
    jumpsToEnd.push_back(Add(Instruction::Op::Jump));
    At(fork).y = program_.NextIndex();
  }
  Emit(branches.back());
  for (uint32_t jump : jumpsToEnd) At(jump).x = program_.NextIndex();
}

void ExpressionEmitter::EmitRepeat(uint32_t item, uint32_t min, uint32_t max) {
  if (max == UNBOUNDED) {
    if (min == 0) {
      uint32_t fork = Add(Instruction::Op::Fork);
      At(fork).x = program_.NextIndex();
      Emit(item);
      Add(Instruction::Op::Jump, fork);
      At(fork).y = program_.NextIndex();
      return;
    }
    for (uint32_t i = 1; i < min; ++i) Emit(item);
    uint32_t loop = program_.NextIndex();
    Emit(item);
    uint32_t fork = Add(Instruction::Op::Fork, loop);
    At(fork).y = program_.NextIndex();
    return;
  }
  for (uint32_t i = 0; i < min; ++i) Emit(item);
  // Each optional copy may be skipped to the end: the same URLs as nesting
  // them, with one fork each.
  std::vector<uint32_t> skips;
  for (uint32_t i = min; i < max; ++i) {
    uint32_t fork = Add(Instruction::Op::Fork);
    At(fork).x = program_.NextIndex();
    skips.push_back(fork);
    Emit(item);
  }
  for (uint32_t fork : skips) At(fork).y = program_.NextIndex();
}
