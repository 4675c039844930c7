#include "patterns/character_class.h"

#include <utility>

#include "patterns/character_escape.h"

namespace {

// One member of a class: a unit, or the set of "\d" and the like.
bool ReadClassAtom(ExpressionReader& reader, bool namedGroups, CodeUnitSet& set) {
  uint32_t c = reader.Take();
  if (c != '\\') {
    set = {{c, c}};
    return true;
  }
  if (reader.AtEnd()) {
    reader.Fail(ExpressionFault::Invalid);
    return false;
  }
  if (reader.Peek() == 'B') {  // only a boundary outside a class
    reader.Skip();
    set = {{'B', 'B'}};
    return true;
  }
  return ReadCharacterEscape(reader, true, namedGroups, set);
}

// "[:alpha:]", "[.a.]" and "[=a=]" inside a class are POSIX, which the host
// once took: refused rather than read differently.
bool OpensPosixClass(const ExpressionReader& reader) {
  if (reader.Peek() != '[' || !reader.HasAhead(2)) return false;
  uint32_t next = reader.Peek(1);
  return next == ':' || next == '.' || next == '=';
}

void Add(CodeUnitSet& members, const CodeUnitSet& set) { members.insert(members.end(), set.begin(), set.end()); }

}  // namespace

bool ReadCharacterClass(ExpressionReader& reader, bool namedGroups, CodeUnitSet& set) {
  bool negated = reader.TakeIf('^');
  CodeUnitSet members;
  CodeUnitSet low, high;  // kept across members: no allocation for each character
  for (;;) {
    if (reader.AtEnd()) {
      reader.Fail(ExpressionFault::Invalid);
      return false;
    }
    if (reader.TakeIf(']')) break;
    if (OpensPosixClass(reader)) {
      reader.Fail(ExpressionFault::Invalid);
      return false;
    }
    if (!ReadClassAtom(reader, namedGroups, low)) return false;
    bool range = reader.HasAhead(2) && reader.Peek() == '-' && reader.Peek(1) != ']';
    if (!range) {
      Add(members, low);
      continue;
    }
    reader.Skip();
    if (!ReadClassAtom(reader, namedGroups, high)) return false;
    if (!IsSingleUnit(low) || !IsSingleUnit(high)) {
      // A class escape at either end: no range, both sides and the dash.
      Add(members, low);
      Add(members, high);
      members.push_back({'-', '-'});
      continue;
    }
    if (low[0].first > high[0].first) {
      reader.Fail(ExpressionFault::Invalid);
      return false;
    }
    members.push_back({low[0].first, high[0].first});
  }
  members = Normalised(std::move(members));
  set = negated ? Complement(members) : std::move(members);
  return true;
}
