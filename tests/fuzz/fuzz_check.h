#pragma once
#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding: say which and abort, so that libFuzzer
// saves the input that shows it.
inline void FuzzCheck(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}
