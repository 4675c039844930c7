#include "patterns/literal_index.h"

#include <algorithm>
#include <unordered_map>

LiteralIndex::LiteralIndex(const std::vector<std::wstring>& literals) {
  // The trie first, with its edges in a hash map; then the edges laid out
  // per node, sorted, so that the index keeps no map.
  std::unordered_map<uint64_t, uint32_t> children;
  size_t units = 0;
  for (const std::wstring& literal : literals) units += literal.size();
  children.reserve(units);
  std::vector<uint32_t> parent{NONE};
  std::vector<uint32_t> unitFrom{0};
  literalEndingAt_.push_back(NONE);
  for (size_t id = 0; id < literals.size(); ++id) {
    uint32_t node = ROOT;
    for (wchar_t character : literals[id]) {
      uint32_t unit = static_cast<uint32_t>(character);
      uint64_t key = (uint64_t(node) << 32) | unit;
      auto found = children.find(key);
      if (found != children.end()) {
        node = found->second;
        continue;
      }
      uint32_t created = static_cast<uint32_t>(parent.size());
      children.emplace(key, created);
      parent.push_back(node);
      unitFrom.push_back(unit);
      literalEndingAt_.push_back(NONE);
      node = created;
    }
    if (node != ROOT && literalEndingAt_[node] == NONE) literalEndingAt_[node] = static_cast<uint32_t>(id);
  }
  children = {};
  size_t nodes = parent.size();
  firstEdge_.assign(nodes + 1, 0);
  for (size_t node = 1; node < nodes; ++node) ++firstEdge_[parent[node] + 1];
  for (size_t node = 0; node < nodes; ++node) firstEdge_[node + 1] += firstEdge_[node];
  edges_.resize(nodes - 1);
  std::vector<uint32_t> filled(firstEdge_.begin(), firstEdge_.end() - 1);
  for (size_t node = 1; node < nodes; ++node) {
    edges_[filled[parent[node]]++] = Edge{unitFrom[node], static_cast<uint32_t>(node)};
  }
  for (size_t node = 0; node < nodes; ++node) {
    std::sort(edges_.begin() + firstEdge_[node], edges_.begin() + firstEdge_[node + 1],
              [](const Edge& a, const Edge& b) { return a.unit < b.unit; });
  }
  Link();
  reportedStamp_.assign(nodes, 0);
  for (uint32_t unit = 0; unit < 128; ++unit) rootAscii_[unit] = Child(ROOT, unit);
}

uint32_t LiteralIndex::Child(uint32_t node, uint32_t unit) const {
  auto first = edges_.begin() + firstEdge_[node];
  auto last = edges_.begin() + firstEdge_[node + 1];
  auto found = std::lower_bound(first, last, unit, [](const Edge& edge, uint32_t u) { return edge.unit < u; });
  return found != last && found->unit == unit ? found->to : NONE;
}

// Failure links in breadth-first order: a node's link is known before its
// children's.
void LiteralIndex::Link() {
  size_t nodes = firstEdge_.size() - 1;
  fail_.assign(nodes, ROOT);
  nextEnding_.assign(nodes, NONE);
  std::vector<uint32_t> queue{ROOT};
  for (size_t head = 0; head < queue.size(); ++head) {
    uint32_t node = queue[head];
    for (uint32_t e = firstEdge_[node]; e < firstEdge_[node + 1]; ++e) {
      uint32_t child = edges_[e].to;
      uint32_t unit = edges_[e].unit;
      uint32_t link = ROOT;
      if (node != ROOT) {
        uint32_t from = fail_[node];
        while (from != ROOT && Child(from, unit) == NONE) from = fail_[from];
        uint32_t next = Child(from, unit);
        link = next == NONE ? ROOT : next;
      }
      fail_[child] = link;
      nextEnding_[child] = literalEndingAt_[link] != NONE ? link : nextEnding_[link];
      queue.push_back(child);
    }
  }
}

void LiteralIndex::Find(const std::wstring& text, std::vector<uint32_t>& found) {
  found.clear();
  if (edges_.empty()) return;
  if (++stamp_ == 0) {
    std::fill(reportedStamp_.begin(), reportedStamp_.end(), 0);
    stamp_ = 1;
  }
  uint32_t node = ROOT;
  for (wchar_t character : text) {
    uint32_t unit = static_cast<uint32_t>(character);
    uint32_t next = FastChild(node, unit);
    while (next == NONE && node != ROOT) {
      node = fail_[node];
      next = FastChild(node, unit);
    }
    node = next == NONE ? ROOT : next;
    // A node already reported had its whole chain reported with it.
    uint32_t ending = literalEndingAt_[node] != NONE ? node : nextEnding_[node];
    while (ending != NONE && reportedStamp_[ending] != stamp_) {
      reportedStamp_[ending] = stamp_;
      found.push_back(literalEndingAt_[ending]);
      ending = nextEnding_[ending];
    }
  }
}

size_t LiteralIndex::Bytes() const {
  return firstEdge_.capacity() * sizeof(uint32_t) + edges_.capacity() * sizeof(Edge) +
         (fail_.capacity() + nextEnding_.capacity() + literalEndingAt_.capacity() + reportedStamp_.capacity()) *
             sizeof(uint32_t);
}
