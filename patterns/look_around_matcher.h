#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "patterns/match_outcome.h"
#include "patterns/program.h"

// Matches a program by following all its instructions at once along the URL
// (no states kept between URLs): a step per instruction per character, so a
// check costs the URL's length times the program's size at most. For the
// expressions whose assertions depend on more of the URL than its next and
// previous characters, which the caching automaton cannot key its states by.
class LookAroundMatcher {
 public:
  explicit LookAroundMatcher(UrlProgram program);

  // What was spent is taken from `budget`; OverBudget when it runs out.
  MatchOutcome MatchesWhole(const std::wstring& url, uint64_t& budget);

  const UrlProgram& Program() const { return program_; }

 private:
  struct Position {
    bool atStart;
    bool afterWordUnit;
    bool atEnd;
    bool beforeWordUnit;
  };
  // Adds what `from` reaches through forks, jumps and holding assertions to
  // `into`: the consuming instructions, and whether Accept was reached.
  bool Follow(const std::vector<uint32_t>& from, const Position& position, std::vector<uint32_t>& into,
              uint64_t& cost);

  UrlProgram program_;
  std::vector<uint32_t> mark_;
  uint32_t stamp_ = 0;
  std::vector<uint32_t> pending_;
};
