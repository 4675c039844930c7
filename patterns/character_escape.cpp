#include "patterns/character_escape.h"

#include "patterns/character_kinds.h"

namespace {

// A control letter; in a class a digit or "_" too. Otherwise the backslash
// stands for itself and the "c" is read next.
uint32_t ControlCharacter(ExpressionReader& reader, bool inClass) {
  uint32_t next = reader.AtEnd() ? 0 : reader.Peek();
  if (IsAsciiLetter(next) || (inClass && (IsDecimalDigit(next) || next == '_'))) {
    reader.Skip();
    return next % 32;
  }
  reader.Unread();
  return '\\';
}

// "\x" with two hex digits or "\u" with four; too few digits, and the
// letter stands for itself.
uint32_t HexCharacter(ExpressionReader& reader, uint32_t letter) {
  size_t digits = letter == 'x' ? 2 : 4;
  uint32_t value = 0;
  for (size_t i = 0; i < digits; ++i) {
    if (!reader.HasAhead(i + 1) || !IsHexDigit(reader.Peek(i))) return letter;
    value = value * 16 + HexValue(reader.Peek(i));
  }
  reader.Skip(digits);
  return value;
}

// Up to three octal digits, the first already taken, worth at most 0377.
uint32_t LegacyOctal(ExpressionReader& reader, uint32_t first) {
  uint32_t value = first - '0';
  size_t most = first <= '3' ? 2 : 1;
  for (size_t i = 0; i < most && !reader.AtEnd() && IsOctalDigit(reader.Peek()); ++i) {
    value = value * 8 + (reader.Take() - '0');
  }
  return value;
}

}  // namespace

bool ReadCharacterEscape(ExpressionReader& reader, bool inClass, bool namedGroups, CodeUnitSet& set) {
  uint32_t c = reader.Take();
  switch (c) {
    case 'd': set = DIGITS; return true;
    case 'D': set = Complement(DIGITS); return true;
    case 's': set = WHITE_SPACE; return true;
    case 'S': set = Complement(WHITE_SPACE); return true;
    case 'w': set = WORD_UNITS; return true;
    case 'W': set = Complement(WORD_UNITS); return true;
    case 'f': c = '\f'; break;
    case 'n': c = '\n'; break;
    case 'r': c = '\r'; break;
    case 't': c = '\t'; break;
    case 'v': c = '\v'; break;
    case 'b': c = '\b'; break;  // only reached inside a class
    case 'c': c = ControlCharacter(reader, inClass); break;
    case 'x':
    case 'u': c = HexCharacter(reader, c); break;
    case 'k':
      if (inClass && namedGroups) {
        reader.Fail(ExpressionFault::Invalid);
        return false;
      }
      break;
    default:
      if (IsOctalDigit(c)) c = LegacyOctal(reader, c);
      break;  // any other character stands for itself, "8" and "9" too
  }
  set = {{c, c}};
  return true;
}
