#include "patterns/required_literal.h"

#include <cwchar>

namespace {

// Deeper items are not looked into: the walk needs no more stack than this.
constexpr int DEEPEST_WALK = 64;

// Parts of nearly every URL: a pattern indexed under one of them would be
// checked against every URL.
bool IsCommonUrlPart(const std::wstring& run) {
  static const wchar_t* const COMMON[] = {L"http://", L"https://", L"://", L"http", L"https", L"www.", L"/", L".", L":"};
  for (const wchar_t* common : COMMON) {
    if (run == common) return true;
  }
  return run.size() < 2;
}

class RunCollector {
 public:
  explicit RunCollector(const SyntaxTree& tree) : tree_(tree) {}

  std::wstring Best() {
    Walk(tree_.root, 0);
    EndRun();
    return best_.size() > LONGEST_REQUIRED_LITERAL ? best_.substr(0, LONGEST_REQUIRED_LITERAL) : best_;
  }

 private:
  // Whether the item matches exactly one unit, and which.
  bool SingleUnit(const Node& node, uint32_t& unit) const {
    if (node.kind == Node::Kind::Unit) {
      unit = node.value;
      return true;
    }
    if (node.kind == Node::Kind::Set && node.value < tree_.sets.Sets().size()) {
      const CodeUnitSet& set = tree_.sets[node.value];
      if (set.size() == 1 && set[0].first == set[0].last) {
        unit = set[0].first;
        return true;
      }
    }
    return false;
  }

  // Adds the runs of `index`, which is matched in sequence with what the
  // current run holds.
  void Walk(uint32_t index, int depth) {
    if (index >= tree_.nodes.size() || depth > DEEPEST_WALK) return EndRun();
    const Node& node = tree_.nodes[index];
    uint32_t unit = 0;
    if (SingleUnit(node, unit)) {
      if (unit > WCHAR_MAX) return EndRun();
      run_.push_back(static_cast<wchar_t>(unit));
      return;
    }
    switch (node.kind) {
      case Node::Kind::Concatenation:
        for (uint32_t child : node.children) Walk(child, depth + 1);
        return;
      case Node::Kind::Repeat:
        // At least one copy: a run inside it is required, but what stands
        // beside the copies is not known.
        EndRun();
        if (node.min >= 1 && !node.children.empty()) Walk(node.children[0], depth + 1);
        EndRun();
        return;
      case Node::Kind::Empty:
        return;  // matches nothing between its neighbours
      default:
        return EndRun();
    }
  }

  void EndRun() {
    if (run_.empty()) return;
    bool common = IsCommonUrlPart(run_);
    bool better = best_.empty() || (bestIsCommon_ && !common) || (common == bestIsCommon_ && run_.size() > best_.size());
    if (better) {
      best_ = run_;
      bestIsCommon_ = common;
    }
    run_.clear();
  }

  const SyntaxTree& tree_;
  std::wstring run_;
  std::wstring best_;
  bool bestIsCommon_ = true;
};

}  // namespace

std::wstring RequiredLiteral(const SyntaxTree& tree) {
  if (tree.nodes.empty()) return std::wstring();
  return RunCollector(tree).Best();
}
