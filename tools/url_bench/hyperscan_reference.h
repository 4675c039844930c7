#pragma once
#include <string>
#include <vector>

// Hyperscan over the same expressions, each anchored at both ends: the
// fastest peer the host's lists are timed against. It takes no
// look-arounds; a list with one is refused whole. Without Hyperscan at build
// time it holds nothing.
class HyperscanReference {
 public:
  explicit HyperscanReference(const std::vector<std::string>& expressions);
  ~HyperscanReference();
  HyperscanReference(const HyperscanReference&) = delete;
  HyperscanReference& operator=(const HyperscanReference&) = delete;

  static bool Available();
  // Empty once compiled; otherwise why it could not be.
  const std::string& Error() const { return error_; }
  // 1 when some expression matches the whole URL, 0 when none does, -1 when
  // the list could not be compiled or the scan failed.
  int Matches(const std::string& url) const;

 private:
  struct Compiled;
  Compiled* compiled_ = nullptr;
  std::string error_;
};
