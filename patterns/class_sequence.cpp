#include "patterns/class_sequence.h"

#include <algorithm>

namespace {

bool SameSet(const CodeUnitSet& a, const CodeUnitSet& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const CodeUnitRange& x, const CodeUnitRange& y) {
           return x.first == y.first && x.last == y.last;
         });
}

bool IsLineTerminator(uint32_t unit) { return unit == 0x0A || unit == 0x0D || unit == 0x2028 || unit == 0x2029; }

class SequenceReader {
 public:
  SequenceReader(const SyntaxTree& tree, ClassSequence& sequence) : tree_(tree), sequence_(sequence) {}

  bool Read() {
    const Node& root = tree_.nodes[tree_.root];
    std::vector<uint32_t> children;
    if (root.kind == Node::Kind::Concatenation) {
      children = root.children;
    } else {
      children = {tree_.root};
    }
    size_t first = 0, last = children.size();
    if (first < last && SideOf(children[first], sequence_.before)) ++first;
    if (first < last && SideOf(children[last - 1], sequence_.after)) --last;
    for (size_t i = first; i < last; ++i) {
      if (!Items(children[i], 0)) return false;
    }
    return !sequence_.items.empty() && sequence_.items.size() <= LONGEST_CLASS_SEQUENCE;
  }

 private:
  // ".*" or "[\s\S]*" (any repeat of them from 0).
  bool SideOf(uint32_t index, ClassSequence::Side& side) const {
    const Node& node = tree_.nodes[index];
    if (node.kind != Node::Kind::Repeat || node.min != 0 || node.max != UNBOUNDED) return false;
    const Node& item = tree_.nodes[node.children[0]];
    if (item.kind != Node::Kind::Set) return false;
    const CodeUnitSet& set = tree_.sets[item.value];
    if (SameSet(set, Complement(LINE_TERMINATORS))) {
      side = ClassSequence::Side::AnyButLineTerminators;
      return true;
    }
    if (SameSet(set, Complement({}))) {
      side = ClassSequence::Side::Anything;
      return true;
    }
    return false;
  }

  bool Items(uint32_t index, int depth) {
    const Node& node = tree_.nodes[index];
    if (depth > 8 || sequence_.items.size() > LONGEST_CLASS_SEQUENCE) return false;
    switch (node.kind) {
      case Node::Kind::Unit:
        sequence_.items.push_back({{node.value, node.value}});
        return true;
      case Node::Kind::Set:
        ranges_ += tree_.sets[node.value].size();
        if (ranges_ > MOST_RANGES_IN_A_SEQUENCE) return false;
        sequence_.items.push_back(tree_.sets[node.value]);
        return true;
      case Node::Kind::Concatenation:
        for (uint32_t child : node.children) {
          if (!Items(child, depth + 1)) return false;
        }
        return true;
      case Node::Kind::Repeat:
        // Each copy adds an item at least.
        if (node.min != node.max || sequence_.items.size() + node.min > LONGEST_CLASS_SEQUENCE) return false;
        for (uint32_t copy = 0; copy < node.min; ++copy) {
          if (!Items(node.children[0], depth + 1) || sequence_.items.size() > LONGEST_CLASS_SEQUENCE) return false;
        }
        return true;
      default:
        return false;
    }
  }

  const SyntaxTree& tree_;
  ClassSequence& sequence_;
  size_t ranges_ = 0;
};

}  // namespace

bool ClassSequenceOf(const SyntaxTree& tree, ClassSequence& sequence) {
  sequence = ClassSequence();
  if (tree.nodes.empty() || tree.usesLookArounds || tree.usesWordBoundaries) return false;
  return SequenceReader(tree, sequence).Read();
}

void SequenceMatcher::Add(const ClassSequence& sequence) {
  uint32_t length = static_cast<uint32_t>(sequence.items.size());
  if (usedBits_ + length > 64) {
    words_.emplace_back();
    usedBits_ = 0;
    for (std::vector<uint64_t>& bits : setBits_) bits.push_back(0);
  }
  size_t word = words_.size() - 1;
  uint64_t first = uint64_t(1) << usedBits_;
  uint64_t last = uint64_t(1) << (usedBits_ + length - 1);
  Word& bits = words_[word];
  using Side = ClassSequence::Side;
  (sequence.before == Side::Anything ? bits.startAnywhere
   : sequence.before == Side::AnyButLineTerminators ? bits.startBeforeLineTerminators
                                                     : bits.startAtStart) |= first;
  (sequence.after == Side::Anything ? bits.endAnywhere
   : sequence.after == Side::AnyButLineTerminators ? bits.endAfterLineTerminators
                                                    : bits.endAtEnd) |= last;
  bits.notLast &= ~last;
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t set = sets_.Intern(sequence.items[i]);
    if (set == setBits_.size()) setBits_.emplace_back(words_.size(), 0);
    setBits_[set][word] |= uint64_t(1) << (usedBits_ + i);
  }
  usedBits_ += length;
  classesSealed_ = false;
}

void SequenceMatcher::SealClasses() {
  classStarts_ = ClassStarts(sets_.Sets(), {0});
  asciiClasses_.resize(128);
  for (uint32_t unit = 0; unit < 128; ++unit) asciiClasses_[unit] = SearchClass(unit);
  masks_.assign(classStarts_.size(), {});
  state_.assign(words_.size(), 0);
  sets_.ReleaseIndex();
  classesSealed_ = true;
}

uint32_t SequenceMatcher::ClassOf(uint32_t unit) const { return unit < 128 ? asciiClasses_[unit] : SearchClass(unit); }

uint32_t SequenceMatcher::SearchClass(uint32_t unit) const {
  return static_cast<uint32_t>(std::upper_bound(classStarts_.begin(), classStarts_.end(), unit) - classStarts_.begin() -
                               1);
}

const std::vector<uint64_t>* SequenceMatcher::MaskOf(uint32_t unitClass, uint64_t& cost, uint64_t budget) {
  std::vector<uint64_t>& mask = masks_[unitClass];
  if (!mask.empty()) return &mask;
  uint64_t building = (sets_.Sets().size() + words_.size() * (1 + sets_.Sets().size())) / WORDS_PER_STEP;
  if (cost + building > budget) return nullptr;
  cost += building;
  mask.assign(words_.size(), 0);
  uint32_t unit = classStarts_[unitClass];
  for (size_t set = 0; set < setBits_.size(); ++set) {
    if (!SetContains(sets_[static_cast<uint32_t>(set)], unit)) continue;
    const std::vector<uint64_t>& bits = setBits_[set];
    for (size_t word = 0; word < mask.size(); ++word) mask[word] |= bits[word];
  }
  return &mask;
}

MatchOutcome SequenceMatcher::MatchesWhole(const std::wstring& url, uint64_t& budget) {
  if (words_.empty()) return MatchOutcome::DoesNotMatch;
  if (!classesSealed_) SealClasses();
  // Where the last line terminator is: ".*" before a run cannot cross it,
  // nor after one.
  size_t lineTerminatorsUpTo = 0;  // one past the last
  for (size_t i = url.size(); i-- > 0;) {
    if (IsLineTerminator(static_cast<uint32_t>(url[i]))) {
      lineTerminatorsUpTo = i + 1;
      break;
    }
  }
  uint64_t perUnit = 1 + words_.size() / WORDS_PER_STEP;
  uint64_t cost = url.size() / 8;  // the search for line terminators
  std::fill(state_.begin(), state_.end(), 0);
  bool lineTerminatorSeen = false;
  size_t length = url.size();
  for (size_t position = 0; position < length; ++position) {
    cost += perUnit;
    if (cost > budget) {
      budget = 0;
      return MatchOutcome::OverBudget;
    }
    uint32_t unit = static_cast<uint32_t>(url[position]);
    const std::vector<uint64_t>* mask = MaskOf(ClassOf(unit), cost, budget);
    if (mask == nullptr) {
      budget = 0;
      return MatchOutcome::OverBudget;
    }
    bool atStart = position == 0;
    bool endsHere = position + 1 == length;
    bool clearAfter = position + 1 >= lineTerminatorsUpTo;
    uint64_t found = 0;
    const uint64_t* bits = mask->data();
    for (size_t word = 0; word < words_.size(); ++word) {
      const Word& w = words_[word];
      uint64_t starts = w.startAnywhere | (lineTerminatorSeen ? 0 : w.startBeforeLineTerminators) |
                        (atStart ? w.startAtStart : 0);
      // A sequence's last bit must not run into the next one's first.
      uint64_t state = (((state_[word] & w.notLast) << 1) | starts) & bits[word];
      state_[word] = state;
      found |= state & (w.endAnywhere | (clearAfter ? w.endAfterLineTerminators : 0) | (endsHere ? w.endAtEnd : 0));
    }
    if (found != 0) {
      budget -= cost;
      return MatchOutcome::Matches;
    }
    if (IsLineTerminator(unit)) lineTerminatorSeen = true;
  }
  budget -= std::min(cost, budget);
  return MatchOutcome::DoesNotMatch;
}
