#pragma once
#include <memory>
#include <string>
#include <vector>

// RE2::Set over the same expressions, each anchored at both ends: the
// reference the host's own lists are timed against, and a second judge of
// their decisions. Without RE2 at build time it holds nothing.
class Re2Reference {
 public:
  explicit Re2Reference(const std::vector<std::string>& expressions);
  ~Re2Reference();

  static bool Available();
  // Empty once compiled; otherwise why it could not be.
  const std::string& Error() const { return error_; }
  // 1 when some expression matches the whole URL, 0 when none does, -1 when
  // RE2 gave up (its memory limit).
  int Matches(const std::string& url) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
  std::string error_;
};
