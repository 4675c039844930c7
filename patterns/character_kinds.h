#pragma once
#include <cstdint>

// The ASCII character kinds the expression grammar tells apart.

inline bool IsDecimalDigit(uint32_t c) { return c >= '0' && c <= '9'; }
inline bool IsOctalDigit(uint32_t c) { return c >= '0' && c <= '7'; }
inline bool IsAsciiLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsHexDigit(uint32_t c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// What may start a group name; digits may follow.
inline bool IsNameStart(uint32_t c) { return IsAsciiLetter(c) || c == '$' || c == '_'; }

// The value of a hex digit.
inline uint32_t HexValue(uint32_t c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}
