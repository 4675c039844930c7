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
    case ExpressionFault::LookAhead:
      return "look-ahead groups are not supported";
    case ExpressionFault::RepeatTooLarge:
      return "a repeat count over 1000";
    case ExpressionFault::NestedTooDeep:
      return "groups nested more than 100 deep";
    case ExpressionFault::TooLarge:
      return "too large once its repeats are written out";
  }
  return "unknown";
}

uint32_t UrlProgram::SetIndex(const CodeUnitSet& set) {
  std::vector<uint32_t> key;
  key.reserve(set.size() * 2);
  for (const CodeUnitRange& range : set) {
    key.push_back(range.first);
    key.push_back(range.last);
  }
  auto found = setIndexes_.find(key);
  if (found != setIndexes_.end()) return found->second;
  sets_.push_back(set);
  uint32_t index = static_cast<uint32_t>(sets_.size() - 1);
  setIndexes_.emplace(std::move(key), index);
  return index;
}

uint32_t UrlProgram::UnitSetIndex(uint32_t unit) {
  auto found = unitSetIndexes_.find(unit);
  if (found != unitSetIndexes_.end()) return found->second;
  uint32_t index = SetIndex({{unit, unit}});
  unitSetIndexes_.emplace(unit, index);
  return index;
}

ExpressionFault UrlProgram::Append(const std::wstring& expression, size_t room) {
  SyntaxTree tree;
  ExpressionFault fault = ParseExpression(expression, room, tree);
  if (fault != ExpressionFault::None) return fault;
  // One more for the accepting instruction.
  if (tree.nodes[tree.root].size >= room) return ExpressionFault::TooLarge;
  starts_.push_back(NextIndex());
  ExpressionEmitter(*this, tree).Emit(tree.root);
  instructions_.push_back({Instruction::Op::Accept, 0, 0});
  if (tree.usesWordBoundaries) usesWordBoundaries_ = true;
  return ExpressionFault::None;
}
