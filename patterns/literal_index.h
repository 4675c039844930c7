#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Finds which of many literals a text contains, in one pass over the text
// (an Aho–Corasick automaton): the work is the text's length plus the
// literals found, each reported once per text however often it occurs.
class LiteralIndex {
 public:
  LiteralIndex() = default;
  // Literals are told apart by their position in `literals`; empty ones are
  // never found, and of equal ones only the first.
  explicit LiteralIndex(const std::vector<std::wstring>& literals);

  // Replaces `found` with the positions of the literals `text` contains.
  // Not const: it marks what it has reported.
  void Find(const std::wstring& text, std::vector<uint32_t>& found);

  size_t Bytes() const;

 private:
  static constexpr uint32_t NONE = 0xFFFFFFFFu;
  static constexpr uint32_t ROOT = 0;
  struct Edge {
    uint32_t unit;
    uint32_t to;
  };

  uint32_t Child(uint32_t node, uint32_t unit) const;
  // Child(), with the root's ASCII row looked up directly: most characters
  // of a URL start no literal, so the pass spends most steps at the root.
  uint32_t FastChild(uint32_t node, uint32_t unit) const {
    return node == ROOT && unit < 128 ? rootAscii_[unit] : Child(node, unit);
  }
  void Link();

  // The edges of node n are edges_[firstEdge_[n] .. firstEdge_[n + 1]), by unit.
  std::vector<uint32_t> firstEdge_;
  std::vector<Edge> edges_;
  std::vector<uint32_t> fail_;
  // The nearest node along the failure links that ends a literal.
  std::vector<uint32_t> nextEnding_;
  std::vector<uint32_t> literalEndingAt_;
  std::vector<uint32_t> reportedStamp_;
  uint32_t rootAscii_[128] = {};
  uint32_t stamp_ = 0;
};
