#include "patterns/program.h"

#include "patterns/emitter.h"
#include "patterns/parser.h"

const char* DescribeFault(ExpressionFault fault) {
  switch (fault) {
    case ExpressionFault::None:
      return "usable";
    case ExpressionFault::Invalid:
      return "not a valid expression";
    case ExpressionFault::BackReference:
      return "back-references are not supported";
    case ExpressionFault::RepeatTooLarge:
      return "a repeat count over 1000";
    case ExpressionFault::NestedTooDeep:
      return "groups nested more than 100 deep";
    case ExpressionFault::TooLarge:
      return "too large once its repeats are written out";
  }
  return "unknown";
}

uint32_t UrlProgram::SetIndex(const CodeUnitSet& set) { return sets_.Intern(set); }

uint32_t UrlProgram::UnitSetIndex(uint32_t unit) { return SetIndex({{unit, unit}}); }

ExpressionFault UrlProgram::Append(const std::wstring& expression, size_t room) {
  SyntaxTree tree;
  ExpressionFault fault = ParseExpression(expression, room, tree);
  if (fault != ExpressionFault::None) return fault;
  return AppendParsed(tree, room);
}

ExpressionFault UrlProgram::AppendParsed(const SyntaxTree& tree, size_t room) {
  // One more for the accepting instruction; sets the program already has
  // are counted again, so this is the most it can add.
  const Node& root = tree.nodes[tree.root];
  uint64_t cost = root.size + tree.lookAroundSize + tree.setRanges;
  uint64_t visits = root.work + tree.lookAroundWork;
  if (cost >= room || visits > COMPILE_VISITS_PER_COST * room) return ExpressionFault::TooLarge;
  instructions_.reserve(instructions_.size() + root.size + tree.lookAroundSize + 1);
  ExpressionEmitter(*this, tree).EmitExpression(tree.root);
  if (tree.usesWordBoundaries) usesWordBoundaries_ = true;
  if (tree.usesLookArounds) usesLookArounds_ = true;
  return ExpressionFault::None;
}

void UrlProgram::Absorb(const UrlProgram& other) {
  uint32_t offset = NextIndex();
  uint32_t lookAroundOffset = static_cast<uint32_t>(lookArounds_.size());
  std::vector<uint32_t> setIndexes(other.Sets().size(), 0xFFFFFFFFu);
  instructions_.reserve(instructions_.size() + other.instructions_.size());
  for (Instruction instruction : other.instructions_) {
    switch (instruction.op) {
      case Instruction::Op::Consume:
        if (setIndexes[instruction.x] == 0xFFFFFFFFu) setIndexes[instruction.x] = SetIndex(other.Sets()[instruction.x]);
        instruction.x = setIndexes[instruction.x];
        break;
      case Instruction::Op::Fork:
        instruction.y += offset;
        instruction.x += offset;
        break;
      case Instruction::Op::Jump:
        instruction.x += offset;
        break;
      case Instruction::Op::Assert:
        if (instruction.x >= LOOK_AROUND_ASSERTIONS) instruction.x += lookAroundOffset;
        break;
      case Instruction::Op::Accept:
        break;
    }
    instructions_.push_back(instruction);
  }
  for (uint32_t start : other.starts_) starts_.push_back(start + offset);
  for (LookAround lookAround : other.lookArounds_) {
    lookAround.start += offset;
    lookArounds_.push_back(lookAround);
  }
  usesWordBoundaries_ = usesWordBoundaries_ || other.usesWordBoundaries_;
  usesLookArounds_ = usesLookArounds_ || other.usesLookArounds_;
}

void UrlProgram::ReleaseIndexes() {
  sets_.ReleaseIndex();
  instructions_.shrink_to_fit();
  starts_.shrink_to_fit();
}
