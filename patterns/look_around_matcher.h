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
//
// Each look-around is answered for every position of the URL first, by one
// pass of its own body with a thread started at every position: a
// look-behind's left to right, a look-ahead's (written reversed) right to
// left; inner look-arounds before the ones that hold them. The main pass
// then looks the answers up.
class LookAroundMatcher {
 public:
  explicit LookAroundMatcher(UrlProgram program);

  // What was spent is taken from `budget`; OverBudget when it runs out.
  MatchOutcome MatchesWhole(const std::wstring& url, uint64_t& budget);

  const UrlProgram& Program() const { return program_; }

 private:
  enum class Direction { Forward, Backward };
  // Follows the program over `url` from `starts` (at every position when
  // `everywhere`, otherwise at the first one read); `accepted[p]` tells
  // whether an accepting instruction is reached at position p. False when
  // the budget ran out.
  bool Pass(const std::wstring& url, const std::vector<uint32_t>& starts, Direction direction, bool everywhere,
            std::vector<bool>& accepted, uint64_t budget, uint64_t& cost);
  // Adds what `from` reaches through forks, jumps and holding assertions at
  // `position` to `into`: the consuming instructions, and whether Accept was
  // reached.
  bool Follow(const std::vector<uint32_t>& from, const std::wstring& url, size_t position,
              std::vector<uint32_t>& into, uint64_t& cost);
  bool Holds(uint32_t assertion, const std::wstring& url, size_t position) const;

  UrlProgram program_;
  std::vector<uint32_t> mark_;
  uint32_t stamp_ = 0;
  std::vector<uint32_t> pending_;
  // Per look-around, per position of the URL being matched: whether it holds.
  std::vector<std::vector<bool>> holds_;
};
