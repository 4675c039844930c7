#pragma once
#include <cstdint>
#include <string>

// What the whole text holds before it is read: a "\2" is a back-reference
// only when the expression has two capturing groups, wherever they are, and
// "\k" means a named reference only when some group has a name.
struct GroupCensus {
  uint64_t captures = 0;
  bool named = false;
};

GroupCensus CountGroups(const std::wstring& text);
