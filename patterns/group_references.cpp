#include "patterns/group_references.h"

#include "patterns/character_kinds.h"

bool ReadGroupName(ExpressionReader& reader, std::wstring& name) {
  while (!reader.AtEnd() && reader.Peek() != '>') {
    uint32_t c = reader.Take();
    if (!(IsNameStart(c) || (!name.empty() && IsDecimalDigit(c)))) return false;
    name += static_cast<wchar_t>(c);
  }
  return !name.empty() && reader.TakeIf('>');
}

ExpressionFault GroupReferences::Fault() const {
  if (!referred_) return ExpressionFault::None;
  return ReferToUnknownName() ? ExpressionFault::Invalid : ExpressionFault::BackReference;
}

bool GroupReferences::ReferToUnknownName() const {
  for (const std::wstring& name : referredNames_) {
    if (names_.count(name) == 0) return true;
  }
  return false;
}
