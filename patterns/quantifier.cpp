#include "patterns/quantifier.h"

#include <algorithm>

#include "patterns/character_kinds.h"
#include "patterns/syntax_tree.h"

bool ReadQuantifier(ExpressionReader& reader, uint32_t& min, uint32_t& max) {
  switch (reader.Peek()) {
    case '*':
      reader.Skip();
      return true;
    case '+':
      reader.Skip();
      min = 1;
      return true;
    case '?':
      reader.Skip();
      max = 1;
      return true;
    case '{':
      return ReadBracedQuantifier(reader, min, max);
    default:
      return false;
  }
}

bool ReadBracedQuantifier(ExpressionReader& reader, uint32_t& min, uint32_t& max) {
  size_t start = reader.Position();
  reader.Skip();
  uint64_t low = 0;
  uint64_t high = 0;
  if (!ReadCount(reader, low)) {
    reader.Rewind(start);
    return false;
  }
  high = low;
  if (reader.TakeIf(',')) {
    high = UNBOUNDED;
    if (!reader.AtEnd() && IsDecimalDigit(reader.Peek())) ReadCount(reader, high);
  }
  if (!reader.TakeIf('}')) {
    reader.Rewind(start);
    return false;
  }
  if (low > LARGEST_REPEAT || (high != UNBOUNDED && high > LARGEST_REPEAT)) {
    reader.Fail(ExpressionFault::RepeatTooLarge);
    return true;
  }
  if (low > high) {
    reader.Fail(ExpressionFault::Invalid);
    return true;
  }
  min = static_cast<uint32_t>(low);
  max = static_cast<uint32_t>(high);
  return true;
}

bool ReadCount(ExpressionReader& reader, uint64_t& count) {
  if (reader.AtEnd() || !IsDecimalDigit(reader.Peek())) return false;
  count = 0;
  while (!reader.AtEnd() && IsDecimalDigit(reader.Peek())) {
    count = std::min<uint64_t>(count * 10 + (reader.Take() - '0'), UNBOUNDED - 1);
  }
  return true;
}
