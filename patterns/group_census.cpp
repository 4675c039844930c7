#include "patterns/group_census.h"

GroupCensus CountGroups(const std::wstring& text) {
  GroupCensus census;
  bool inClass = false;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\\') {
      ++i;
    } else if (inClass) {
      inClass = c != L']';
    } else if (c == L'[') {
      inClass = true;
    } else if (c == L'(') {
      if (i + 1 >= text.size() || text[i + 1] != L'?') {
        ++census.captures;
      } else if (i + 3 < text.size() && text[i + 2] == L'<' && text[i + 3] != L'=' && text[i + 3] != L'!') {
        ++census.captures;
        census.named = true;
      }
    }
  }
  return census;
}
