#include "patterns/parser.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr uint64_t SIZE_CAP = uint64_t(1) << 40;

uint64_t SizeSum(uint64_t a, uint64_t b) { return std::min(a + b, SIZE_CAP); }

uint64_t SizeTimes(uint64_t size, uint64_t count) {
  if (size == 0 || count == 0) return 0;
  return size > SIZE_CAP / count ? SIZE_CAP : size * count;
}

bool IsHexDigit(uint32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

uint32_t HexValue(uint32_t c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// Recursive descent over the ECMAScript grammar; nesting is limited, so the
// recursion is shallow whatever the text.
class Parser {
 public:
  Parser(const std::wstring& text, size_t room, SyntaxTree& tree)
      : text_(text), room_(room), nodes(tree.nodes), sets(tree.sets), usesWordBoundaries(tree.usesWordBoundaries) {
    nodes.reserve(text.size() + 1);
  }

  ExpressionFault Parse(uint32_t& root) {
    root = Disjunction();
    if (fault_ == ExpressionFault::None && !AtEnd()) fault_ = ExpressionFault::Invalid;  // a stray ")"
    return fault_;
  }

 private:
  bool Failed() const { return fault_ != ExpressionFault::None; }
  uint32_t Fail(ExpressionFault fault) {
    if (!Failed()) fault_ = fault;
    return NewNode(Node());
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  uint32_t Peek() const { return static_cast<uint32_t>(text_[at_]); }
  uint32_t Take() { return static_cast<uint32_t>(text_[at_++]); }

  uint32_t NewNode(Node node) {
    nodes.push_back(std::move(node));
    return static_cast<uint32_t>(nodes.size() - 1);
  }

  // Most of a URL pattern is single characters: kept without a set of their own.
  uint32_t NewUnit(uint32_t unit) {
    Node node;
    node.kind = Node::Kind::Unit;
    node.value = unit;
    node.size = 1;
    return NewNode(std::move(node));
  }

  uint32_t NewSet(CodeUnitSet set) {
    sets.push_back(Normalised(std::move(set)));
    Node node;
    node.kind = Node::Kind::Set;
    node.value = static_cast<uint32_t>(sets.size() - 1);
    node.size = 1;
    return NewNode(std::move(node));
  }

  uint32_t NewAssertion(Assertion assertion) {
    Node node;
    node.kind = Node::Kind::Assert;
    node.value = static_cast<uint32_t>(assertion);
    node.size = 1;
    return NewNode(std::move(node));
  }

  uint32_t NewComposite(Node::Kind kind, std::vector<uint32_t> children) {
    Node node;
    node.kind = kind;
    for (uint32_t child : children) node.size = SizeSum(node.size, nodes[child].size);
    // A fork and a jump for every branch but the last.
    if (kind == Node::Kind::Alternation) node.size = SizeSum(node.size, 2 * (children.size() - 1));
    node.children = std::move(children);
    return NewNode(std::move(node));
  }

  uint32_t NewRepeat(uint32_t child, uint32_t min, uint32_t max) {
    Node node;
    node.kind = Node::Kind::Repeat;
    node.min = min;
    node.max = max;
    node.children = {child};
    uint64_t size = nodes[child].size;
    if (max == UNBOUNDED) {
      // Required copies, the last of which loops back; or a skippable loop.
      node.size = min == 0 ? SizeSum(size, 2) : SizeSum(SizeTimes(size, min), 1);
    } else {
      node.size = SizeSum(SizeTimes(size, min), SizeTimes(SizeSum(size, 1), max - min));
    }
    return NewNode(std::move(node));
  }

  uint32_t Disjunction() {
    std::vector<uint32_t> branches{Alternative()};
    while (!Failed() && !AtEnd() && Peek() == '|') {
      ++at_;
      branches.push_back(Alternative());
    }
    if (branches.size() == 1) return branches[0];
    return NewComposite(Node::Kind::Alternation, std::move(branches));
  }

  uint32_t Alternative() {
    std::vector<uint32_t> terms;
    // Outside any group no later item can make the expression smaller, so a
    // long one past the room is given up without reading the rest.
    uint64_t size = 0;
    while (!Failed() && !AtEnd() && Peek() != '|' && Peek() != ')') {
      terms.push_back(Term());
      size = SizeSum(size, nodes[terms.back()].size);
      if (depth_ == 0 && size >= room_) return Fail(ExpressionFault::TooLarge);
    }
    if (terms.size() == 1) return terms[0];
    return NewComposite(Node::Kind::Concatenation, std::move(terms));
  }

  uint32_t Term() {
    bool quantifiable = true;
    uint32_t item = Atom(quantifiable);
    // Quantifiers may follow each other: "a{2}{3}" is six of "a", as the
    // host has always read it. Each one nests the item once more.
    int nesting = depth_;
    while (!Failed() && !AtEnd()) {
      uint32_t min = 0;
      uint32_t max = UNBOUNDED;
      switch (Peek()) {
        case '*':
          ++at_;
          break;
        case '+':
          ++at_;
          min = 1;
          break;
        case '?':
          ++at_;
          max = 1;
          break;
        case '{':
          ++at_;
          if (!Interval(min, max)) return item;
          break;
        default:
          return item;
      }
      if (!quantifiable) return Fail(ExpressionFault::Invalid);
      if (++nesting > DEEPEST_NESTING) return Fail(ExpressionFault::NestedTooDeep);
      if (!AtEnd() && Peek() == '?') ++at_;  // lazy: the same URLs match
      item = NewRepeat(item, min, max);
    }
    return item;
  }

  // "{n}", "{n,}" or "{n,m}" after the opening brace.
  bool Interval(uint32_t& min, uint32_t& max) {
    if (!Count(min)) return false;
    max = min;
    if (!AtEnd() && Peek() == ',') {
      ++at_;
      max = UNBOUNDED;
      if (!AtEnd() && Peek() >= '0' && Peek() <= '9' && !Count(max)) return false;
    }
    if (AtEnd() || Take() != '}' || min > max) {
      Fail(ExpressionFault::Invalid);
      return false;
    }
    return true;
  }

  bool Count(uint32_t& count) {
    if (AtEnd() || Peek() < '0' || Peek() > '9') {
      Fail(ExpressionFault::Invalid);
      return false;
    }
    uint64_t value = 0;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') value = std::min<uint64_t>(value * 10 + (Take() - '0'), UNBOUNDED);
    if (value > LARGEST_REPEAT) {
      Fail(ExpressionFault::RepeatTooLarge);
      return false;
    }
    count = static_cast<uint32_t>(value);
    return true;
  }

  uint32_t Atom(bool& quantifiable) {
    uint32_t c = Take();
    switch (c) {
      case '^':
        quantifiable = false;
        return NewAssertion(Assertion::TextStart);
      case '$':
        quantifiable = false;
        return NewAssertion(Assertion::TextEnd);
      case '.':
        return NewSet(Complement(LINE_TERMINATORS));
      case '(':
        return Group();
      case '[':
        return CharacterClass();
      case '*':
      case '+':
      case '?':
      case '{':
        return Fail(ExpressionFault::Invalid);  // nothing to repeat
      case '\\':
        return AtomEscape(quantifiable);
      default:
        return NewUnit(c);
    }
  }

  uint32_t Group() {
    if (!AtEnd() && Peek() == '?') {
      ++at_;
      if (AtEnd()) return Fail(ExpressionFault::Invalid);
      uint32_t kind = Take();
      if (kind == '=' || kind == '!') return Fail(ExpressionFault::LookAhead);
      if (kind != ':') return Fail(ExpressionFault::Invalid);
    }
    if (depth_ >= DEEPEST_NESTING) return Fail(ExpressionFault::NestedTooDeep);
    ++depth_;
    uint32_t inner = Disjunction();
    --depth_;
    if (Failed()) return inner;
    if (AtEnd() || Take() != ')') return Fail(ExpressionFault::Invalid);
    return inner;
  }

  uint32_t AtomEscape(bool& quantifiable) {
    if (AtEnd()) return Fail(ExpressionFault::Invalid);
    uint32_t c = Take();
    if (c == 'b' || c == 'B') {
      quantifiable = false;
      usesWordBoundaries = true;
      return NewAssertion(c == 'b' ? Assertion::WordBoundary : Assertion::NotWordBoundary);
    }
    CodeUnitSet set;
    bool single = false;
    if (!EscapeSet(c, false, set, single)) return NewNode(Node());
    return single ? NewUnit(set[0].first) : NewSet(std::move(set));
  }

  // The set that the escape "\c" stands for; `single` when it is one unit.
  bool EscapeSet(uint32_t c, bool inClass, CodeUnitSet& set, bool& single) {
    single = true;
    switch (c) {
      case 'd': single = false; set = DIGITS; return true;
      case 'D': single = false; set = Complement(DIGITS); return true;
      case 's': single = false; set = WHITE_SPACE; return true;
      case 'S': single = false; set = Complement(WHITE_SPACE); return true;
      case 'w': single = false; set = WORD_UNITS; return true;
      case 'W': single = false; set = Complement(WORD_UNITS); return true;
      case 'f': c = '\f'; break;
      case 'n': c = '\n'; break;
      case 'r': c = '\r'; break;
      case 't': c = '\t'; break;
      case 'v': c = '\v'; break;
      case '0': c = 0; break;
      case 'b': c = '\b'; break;  // only reached inside a class
      case 'B':
        Fail(ExpressionFault::Invalid);
        return false;
      case 'c': {
        uint32_t letter = AtEnd() ? 0 : Peek();
        if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) {
          Fail(ExpressionFault::Invalid);
          return false;
        }
        ++at_;
        c = letter % 32;
        break;
      }
      case 'x':
      case 'u': {
        size_t digits = c == 'x' ? 2 : 4;
        c = 0;
        for (size_t i = 0; i < digits; ++i) {
          if (AtEnd() || !IsHexDigit(Peek())) {
            Fail(ExpressionFault::Invalid);
            return false;
          }
          c = c * 16 + HexValue(Take());
        }
        break;
      }
      default:
        if (c >= '1' && c <= '9') {
          Fail(inClass ? ExpressionFault::Invalid : ExpressionFault::BackReference);
          return false;
        }
        break;  // any other character stands for itself
    }
    set = {{c, c}};
    return true;
  }

  // One member of a class: a unit, or the set of "\d" and the like.
  bool ClassAtom(CodeUnitSet& set, bool& single) {
    uint32_t c = Take();
    if (c != '\\') {
      set = {{c, c}};
      single = true;
      return true;
    }
    if (AtEnd()) {
      Fail(ExpressionFault::Invalid);
      return false;
    }
    return EscapeSet(Take(), true, set, single);
  }

  uint32_t CharacterClass() {
    bool negated = !AtEnd() && Peek() == '^';
    if (negated) ++at_;
    CodeUnitSet members;
    for (;;) {
      if (AtEnd()) return Fail(ExpressionFault::Invalid);
      if (Peek() == ']') {
        ++at_;
        break;
      }
      // "[:alpha:]", "[.a.]" and "[=a=]" inside a class are POSIX, which the
      // host once took; refused rather than read differently.
      if (Peek() == '[' && at_ + 1 < text_.size() && std::wstring(L":.=").find(text_[at_ + 1]) != std::wstring::npos) {
        return Fail(ExpressionFault::Invalid);
      }
      CodeUnitSet low;
      bool lowSingle = false;
      if (!ClassAtom(low, lowSingle)) return NewNode(Node());
      bool range = at_ + 1 < text_.size() && Peek() == '-' && text_[at_ + 1] != L']';
      if (!range) {
        members.insert(members.end(), low.begin(), low.end());
        continue;
      }
      ++at_;
      CodeUnitSet high;
      bool highSingle = false;
      if (!ClassAtom(high, highSingle)) return NewNode(Node());
      if (!lowSingle || !highSingle || low[0].first > high[0].first) return Fail(ExpressionFault::Invalid);
      members.push_back({low[0].first, high[0].first});
    }
    members = Normalised(std::move(members));
    return NewSet(negated ? Complement(members) : std::move(members));
  }

  const std::wstring& text_;
  size_t room_;
  std::vector<Node>& nodes;
  std::vector<CodeUnitSet>& sets;
  bool& usesWordBoundaries;
  size_t at_ = 0;
  int depth_ = 0;
  ExpressionFault fault_ = ExpressionFault::None;
};

}  // namespace

ExpressionFault ParseExpression(const std::wstring& text, size_t room, SyntaxTree& tree) {
  tree = SyntaxTree();
  return Parser(text, room, tree).Parse(tree.root);
}
