#include "patterns/required_literal.h"

#include <algorithm>
#include <cwchar>

namespace {

// Deeper items are not looked into: the walk needs no more stack than this.
constexpr int DEEPEST_WALK = 64;

class ChoiceCollector {
 public:
  explicit ChoiceCollector(const SyntaxTree& tree) : tree_(tree) {}

  std::vector<LiteralChoice> Collect(uint32_t index, int depth) {
    Walk(index, depth);
    EndRun();
    return std::move(choices_);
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

  // Adds the choices of `index`, which is matched in sequence with what the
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
      case Node::Kind::LookAround:
        // What a positive look-around reads is part of the URL too.
        EndRun();
        if (!IsNegated(static_cast<LookAroundKind>(node.value)) && !node.children.empty()) {
          Walk(node.children[0], depth + 1);
        }
        EndRun();
        return;
      case Node::Kind::Alternation:
        EndRun();
        AddAlternation(node, depth);
        return;
      case Node::Kind::Empty:
        return;  // matches nothing between its neighbours
      default:
        return EndRun();
    }
  }

  // One literal from each branch, the best each offers; none when a branch
  // has none.
  void AddAlternation(const Node& node, int depth) {
    if (node.children.size() > MOST_LITERALS_IN_A_CHOICE) return;
    LiteralChoice choice;
    for (uint32_t branch : node.children) {
      std::vector<LiteralChoice> inner = ChoiceCollector(tree_).Collect(branch, depth + 1);
      const LiteralChoice* best = nullptr;
      for (const LiteralChoice& candidate : inner) {
        if (best == nullptr || Better(candidate, *best)) best = &candidate;
      }
      if (best == nullptr || choice.size() + best->size() > MOST_LITERALS_IN_A_CHOICE) return;
      choice.insert(choice.end(), best->begin(), best->end());
    }
    std::sort(choice.begin(), choice.end());
    choice.erase(std::unique(choice.begin(), choice.end()), choice.end());
    if (!choice.empty()) choices_.push_back(std::move(choice));
  }

  // Fewer literals, none common, the shortest longer.
  static bool Better(const LiteralChoice& a, const LiteralChoice& b) {
    auto common = [](const LiteralChoice& c) { return std::any_of(c.begin(), c.end(), IsCommonUrlPart); };
    auto shortest = [](const LiteralChoice& c) {
      size_t least = SIZE_MAX;
      for (const std::wstring& literal : c) least = std::min(least, literal.size());
      return least;
    };
    if (common(a) != common(b)) return !common(a);
    if (a.size() != b.size()) return a.size() < b.size();
    return shortest(a) > shortest(b);
  }

  void EndRun() {
    if (run_.empty()) return;
    if (run_.size() <= LONGEST_REQUIRED_LITERAL) {
      choices_.push_back({run_});
    } else {
      // Evenly spaced from the first window to the last, the stride apart
      // or wider: a long run offers as many windows as a short one.
      size_t last = run_.size() - LONGEST_REQUIRED_LITERAL;
      size_t stride = std::max(REQUIRED_LITERAL_STRIDE, (last + MOST_WINDOWS_PER_RUN - 2) / (MOST_WINDOWS_PER_RUN - 1));
      for (size_t at = 0; at < last; at += stride) choices_.push_back({run_.substr(at, LONGEST_REQUIRED_LITERAL)});
      choices_.push_back({run_.substr(last)});
    }
    run_.clear();
  }

  const SyntaxTree& tree_;
  std::wstring run_;
  std::vector<LiteralChoice> choices_;
};

}  // namespace

bool IsCommonUrlPart(const std::wstring& literal) {
  static const wchar_t* const COMMON[] = {L"http://", L"https://", L"://", L"http", L"https", L"www.", L"/", L".", L":"};
  for (const wchar_t* common : COMMON) {
    if (literal == common) return true;
  }
  return literal.size() < 2;
}

std::vector<LiteralChoice> RequiredLiteralChoices(const SyntaxTree& tree) {
  if (tree.nodes.empty()) return {};
  return ChoiceCollector(tree).Collect(tree.root, 0);
}
