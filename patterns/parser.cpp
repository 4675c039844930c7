#include "patterns/parser.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_set>
#include <vector>

namespace {

constexpr uint64_t SIZE_CAP = uint64_t(1) << 40;

uint64_t SizeSum(uint64_t a, uint64_t b) { return std::min(a + b, SIZE_CAP); }

uint64_t SizeTimes(uint64_t size, uint64_t count) {
  if (size == 0 || count == 0) return 0;
  return size > SIZE_CAP / count ? SIZE_CAP : size * count;
}

bool IsDecimalDigit(uint32_t c) { return c >= '0' && c <= '9'; }
bool IsOctalDigit(uint32_t c) { return c >= '0' && c <= '7'; }
bool IsAsciiLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHexDigit(uint32_t c) { return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsNameStart(uint32_t c) { return IsAsciiLetter(c) || c == '$' || c == '_'; }

uint32_t HexValue(uint32_t c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// What the whole text holds before it is read: a "\2" is a back-reference
// only when the expression has two capturing groups, wherever they are, and
// "\k" means a named reference only when some group has a name.
struct GroupCensus {
  uint64_t captures = 0;
  bool named = false;
};

GroupCensus CountGroups(const std::wstring& text) {
  GroupCensus census;
  bool inClass = false;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\\') {
      ++i;
    } else if (inClass) {
      inClass = c != L']';
    } else if (c == L'[') {
      inClass = true;
    } else if (c == L'(') {
      if (i + 1 >= text.size() || text[i + 1] != L'?') {
        ++census.captures;
      } else if (i + 3 < text.size() && text[i + 2] == L'<' && text[i + 3] != L'=' && text[i + 3] != L'!') {
        ++census.captures;
        census.named = true;
      }
    }
  }
  return census;
}

// Recursive descent over the ECMAScript grammar without flags, with the
// web-compatibility rules that browsers apply to such expressions (a lone
// brace is literal, "\8" is an 8, "\12" is octal without twelve groups).
// Nesting is limited, so the recursion is shallow whatever the text.
class Parser {
 public:
  Parser(const std::wstring& text, size_t room, SyntaxTree& tree)
      : text_(text), room_(room), tree_(tree), nodes_(tree.nodes), census_(CountGroups(text)) {
    nodes_.reserve(text.size() + 1);
  }

  ExpressionFault Parse(uint32_t& root) {
    root = Disjunction();
    if (fault_ == ExpressionFault::None && !AtEnd()) fault_ = ExpressionFault::Invalid;  // a stray ")"
    if (fault_ == ExpressionFault::None && hasBackReference_) {
      fault_ = ReferencesUnknownName() ? ExpressionFault::Invalid : ExpressionFault::BackReference;
    }
    return fault_;
  }

 private:
  bool Failed() const { return fault_ != ExpressionFault::None; }
  uint32_t Fail(ExpressionFault fault) {
    if (!Failed()) fault_ = fault;
    return NewNode(Node());
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  // Whether at least `count` more units follow.
  bool HasAhead(size_t count) const { return at_ + count <= text_.size(); }
  uint32_t Peek(size_t ahead = 0) const { return static_cast<uint32_t>(text_[at_ + ahead]); }
  uint32_t Take() { return static_cast<uint32_t>(text_[at_++]); }
  bool TakeIf(uint32_t c) {
    if (AtEnd() || Peek() != c) return false;
    ++at_;
    return true;
  }

  uint32_t NewNode(Node node) {
    if (node.work == 0) node.work = 1;
    nodes_.push_back(std::move(node));
    return static_cast<uint32_t>(nodes_.size() - 1);
  }

  // What compiles to nothing matches the empty text, however it is
  // repeated: kept as one empty node, so that no repeat walks it again.
  uint32_t NewEmpty(uint32_t nesting) {
    Node node;
    node.nesting = nesting;
    return NewNode(std::move(node));
  }

  uint32_t NewLeaf(Node::Kind kind, uint32_t value) {
    Node node;
    node.kind = kind;
    node.value = value;
    node.size = 1;
    return NewNode(std::move(node));
  }

  // Most of a URL pattern is single characters: kept without a set of their own.
  uint32_t NewUnit(uint32_t unit) {
    if (units_.insert(unit).second) tree_.setRanges = SizeSum(tree_.setRanges, 1);
    return NewLeaf(Node::Kind::Unit, unit);
  }

  uint32_t NewSet(CodeUnitSet set) {
    set = Normalised(std::move(set));
    if (set.size() == 1 && set[0].first == set[0].last) return NewUnit(set[0].first);
    size_t rangesBefore = tree_.sets.Ranges();
    uint32_t index = tree_.sets.Intern(set);
    tree_.setRanges = SizeSum(tree_.setRanges, tree_.sets.Ranges() - rangesBefore);
    return NewLeaf(Node::Kind::Set, index);
  }

  uint32_t NewAssertion(Assertion assertion) { return NewLeaf(Node::Kind::Assert, static_cast<uint32_t>(assertion)); }

  uint32_t NewComposite(Node::Kind kind, const std::vector<uint32_t>& children) {
    Node node;
    node.kind = kind;
    for (uint32_t child : children) node.nesting = std::max(node.nesting, nodes_[child].nesting);
    if (kind == Node::Kind::Concatenation) {
      for (uint32_t child : children) {
        if (nodes_[child].kind != Node::Kind::Empty) node.children.push_back(child);
      }
      if (node.children.empty()) return NewEmpty(node.nesting);
      if (node.children.size() == 1) {
        nodes_[node.children[0]].nesting = node.nesting;
        return node.children[0];
      }
    } else {
      node.children = children;
    }
    node.work = 1;
    for (uint32_t child : node.children) {
      node.size = SizeSum(node.size, nodes_[child].size);
      node.work = SizeSum(node.work, nodes_[child].work);
    }
    // A fork and a jump for every branch but the last.
    if (kind == Node::Kind::Alternation) node.size = SizeSum(node.size, 2 * (node.children.size() - 1));
    return NewNode(std::move(node));
  }

  uint32_t NewRepeat(uint32_t child, uint32_t min, uint32_t max) {
    uint32_t nesting = nodes_[child].nesting + 1;
    if (nodes_[child].kind == Node::Kind::Empty) return NewEmpty(nesting);
    Node node;
    node.kind = Node::Kind::Repeat;
    node.min = min;
    node.max = max;
    node.nesting = nesting;
    node.children = {child};
    uint64_t size = nodes_[child].size;
    uint64_t copies;
    if (max == UNBOUNDED) {
      // Required copies, the last of which loops back; or a skippable loop.
      node.size = min == 0 ? SizeSum(size, 2) : SizeSum(SizeTimes(size, min), 1);
      copies = std::max<uint32_t>(min, 1);
    } else {
      node.size = SizeSum(SizeTimes(size, min), SizeTimes(SizeSum(size, 1), max - min));
      copies = max;
    }
    node.work = SizeSum(1, SizeTimes(nodes_[child].work, copies));
    if (max == 0) return NewEmpty(nesting);
    return NewNode(std::move(node));
  }

  uint32_t Disjunction() {
    std::vector<uint32_t> branches{Alternative()};
    while (!Failed() && TakeIf('|')) branches.push_back(Alternative());
    if (branches.size() == 1) return branches[0];
    return NewComposite(Node::Kind::Alternation, branches);
  }

  uint32_t Alternative() {
    std::vector<uint32_t> terms;
    // Outside any group no later item can make the expression smaller, so a
    // long one past the room is given up without reading the rest.
    uint64_t size = 0;
    while (!Failed() && !AtEnd() && Peek() != '|' && Peek() != ')') {
      terms.push_back(Term());
      size = SizeSum(size, nodes_[terms.back()].size);
      if (depth_ == 0 && size >= room_) return Fail(ExpressionFault::TooLarge);
    }
    if (terms.empty()) return NewEmpty(0);
    return NewComposite(Node::Kind::Concatenation, terms);
  }

  enum class Quantifiable { Yes, No, AsEmptyOrItself };

  uint32_t Term() {
    Quantifiable quantifiable = Quantifiable::Yes;
    uint32_t item = Atom(quantifiable);
    if (!Failed() && nodes_[item].nesting > DEEPEST_NESTING) return Fail(ExpressionFault::NestedTooDeep);
    bool quantified = false;
    while (!Failed() && !AtEnd()) {
      uint32_t min = 0;
      uint32_t max = UNBOUNDED;
      if (!Quantifier(min, max)) return item;
      if (quantifiable == Quantifiable::No) return Fail(ExpressionFault::Invalid);
      // Quantifiers may follow each other: "a{2}{3}" is six of "a", as the
      // host has always read it. Each one nests the item once more.
      if (quantified) tree_.stacksQuantifiers = true;
      quantified = true;
      TakeIf('?');  // lazy: the same URLs match
      if (quantifiable == Quantifiable::AsEmptyOrItself) {
        // A repeated look-ahead: an iteration that matches nothing ends the
        // loop, so it holds once or is skipped.
        if (min == 0) item = NewEmpty(nodes_[item].nesting + 1);
      } else {
        item = NewRepeat(item, min, max);
      }
      if (nodes_[item].nesting > DEEPEST_NESTING) return Fail(ExpressionFault::NestedTooDeep);
    }
    return item;
  }

  // "*", "+", "?", or a complete "{n}", "{n,}", "{n,m}": taken and true.
  // A brace that does not open one is an ordinary character.
  bool Quantifier(uint32_t& min, uint32_t& max) {
    switch (Peek()) {
      case '*':
        ++at_;
        return true;
      case '+':
        ++at_;
        min = 1;
        return true;
      case '?':
        ++at_;
        max = 1;
        return true;
      case '{':
        return BracedQuantifier(min, max);
      default:
        return false;
    }
  }

  bool BracedQuantifier(uint32_t& min, uint32_t& max) {
    size_t start = at_;
    ++at_;
    uint64_t low = 0;
    uint64_t high = 0;
    if (!Count(low)) {
      at_ = start;
      return false;
    }
    high = low;
    if (TakeIf(',')) {
      high = UNBOUNDED;
      if (!AtEnd() && IsDecimalDigit(Peek())) Count(high);
    }
    if (!TakeIf('}')) {
      at_ = start;
      return false;
    }
    if (low > LARGEST_REPEAT || (high != UNBOUNDED && high > LARGEST_REPEAT)) {
      Fail(ExpressionFault::RepeatTooLarge);
      return true;
    }
    if (low > high) {
      Fail(ExpressionFault::Invalid);
      return true;
    }
    min = static_cast<uint32_t>(low);
    max = static_cast<uint32_t>(high);
    return true;
  }

  bool Count(uint64_t& count) {
    if (AtEnd() || !IsDecimalDigit(Peek())) return false;
    count = 0;
    while (!AtEnd() && IsDecimalDigit(Peek())) count = std::min<uint64_t>(count * 10 + (Take() - '0'), UNBOUNDED - 1);
    return true;
  }

  uint32_t Atom(Quantifiable& quantifiable) {
    uint32_t c = Take();
    switch (c) {
      case '^':
        quantifiable = Quantifiable::No;
        return NewAssertion(Assertion::TextStart);
      case '$':
        quantifiable = Quantifiable::No;
        return NewAssertion(Assertion::TextEnd);
      case '.':
        return NewSet(Complement(LINE_TERMINATORS));
      case '(':
        return Group(quantifiable);
      case '[':
        return CharacterClass();
      case '*':
      case '+':
      case '?':
        return Fail(ExpressionFault::Invalid);  // nothing to repeat
      case '{': {
        --at_;
        uint32_t min = 0;
        uint32_t max = 0;
        if (BracedQuantifier(min, max)) return Fail(ExpressionFault::Invalid);  // nothing to repeat
        ++at_;
        return NewUnit(c);
      }
      case '\\':
        return AtomEscape(quantifiable);
      default:
        return NewUnit(c);
    }
  }

  uint32_t Group(Quantifiable& quantifiable) {
    bool lookAround = false;
    LookAroundKind kind = LookAroundKind::Ahead;
    if (TakeIf('?')) {
      if (AtEnd()) return Fail(ExpressionFault::Invalid);
      uint32_t c = Take();
      if (c == '=' || c == '!') {
        lookAround = true;
        kind = c == '=' ? LookAroundKind::Ahead : LookAroundKind::NotAhead;
        quantifiable = Quantifiable::AsEmptyOrItself;
      } else if (c == '<' && !AtEnd() && (Peek() == '=' || Peek() == '!')) {
        lookAround = true;
        kind = Take() == '=' ? LookAroundKind::Behind : LookAroundKind::NotBehind;
        quantifiable = Quantifiable::No;
      } else if (c == '<') {
        if (!GroupName()) return Fail(ExpressionFault::Invalid);
      } else if (c != ':') {
        return Fail(ExpressionFault::Invalid);
      }
    }
    if (depth_ >= DEEPEST_NESTING) return Fail(ExpressionFault::NestedTooDeep);
    ++depth_;
    uint32_t inner = Disjunction();
    --depth_;
    if (Failed()) return inner;
    if (!TakeIf(')')) return Fail(ExpressionFault::Invalid);
    if (lookAround) return NewLookAround(kind, inner);
    nodes_[inner].nesting += 1;
    return inner;
  }

  uint32_t NewLookAround(LookAroundKind kind, uint32_t body) {
    tree_.usesLookArounds = true;
    // The body is written once, as a program of its own with an accepting
    // instruction, however often the assertion is repeated.
    tree_.lookAroundSize = SizeSum(tree_.lookAroundSize, SizeSum(nodes_[body].size, 1));
    tree_.lookAroundWork = SizeSum(tree_.lookAroundWork, nodes_[body].work);
    Node node;
    node.kind = Node::Kind::LookAround;
    node.value = static_cast<uint32_t>(kind);
    node.size = 1;
    node.nesting = nodes_[body].nesting + 1;
    node.children = {body};
    return NewNode(std::move(node));
  }

  // "name>" after "(?<": ASCII letters, digits, "$" and "_", not starting
  // with a digit, and no name twice.
  bool GroupName() {
    std::wstring name;
    if (!ReadName(name)) return false;
    return names_.insert(name).second;
  }

  bool ReadName(std::wstring& name) {
    while (!AtEnd() && Peek() != '>') {
      uint32_t c = Take();
      if (!(IsNameStart(c) || (!name.empty() && IsDecimalDigit(c)))) return false;
      name += static_cast<wchar_t>(c);
    }
    return !name.empty() && TakeIf('>');
  }

  // Read on, so that a fault later in the text is the one told.
  uint32_t BackReference() {
    hasBackReference_ = true;
    return NewEmpty(0);
  }

  uint32_t AtomEscape(Quantifiable& quantifiable) {
    if (AtEnd()) return Fail(ExpressionFault::Invalid);
    uint32_t c = Peek();
    if (c == 'b' || c == 'B') {
      ++at_;
      quantifiable = Quantifiable::No;
      tree_.usesWordBoundaries = true;
      return NewAssertion(c == 'b' ? Assertion::WordBoundary : Assertion::NotWordBoundary);
    }
    if (c >= '1' && c <= '9') {
      size_t start = at_;
      uint64_t number = 0;
      Count(number);
      if (number <= census_.captures) return BackReference();
      at_ = start;
    }
    if (c == 'k' && census_.named) {
      ++at_;
      std::wstring name;
      if (!TakeIf('<') || !ReadName(name)) return Fail(ExpressionFault::Invalid);
      // Names may be declared after the reference: checked once all are read.
      referencedNames_.insert(name);
      return BackReference();
    }
    CodeUnitSet set;
    if (!CharacterEscape(false, set)) return NewNode(Node());
    return NewSet(std::move(set));
  }

  // The set an escape after "\" stands for, outside a class or in one.
  bool CharacterEscape(bool inClass, CodeUnitSet& set) {
    uint32_t c = Take();
    switch (c) {
      case 'd': set = DIGITS; return true;
      case 'D': set = Complement(DIGITS); return true;
      case 's': set = WHITE_SPACE; return true;
      case 'S': set = Complement(WHITE_SPACE); return true;
      case 'w': set = WORD_UNITS; return true;
      case 'W': set = Complement(WORD_UNITS); return true;
      case 'f': c = '\f'; break;
      case 'n': c = '\n'; break;
      case 'r': c = '\r'; break;
      case 't': c = '\t'; break;
      case 'v': c = '\v'; break;
      case 'b': c = '\b'; break;  // only reached inside a class
      case 'c': {
        // A control letter; in a class a digit or "_" too. Otherwise the
        // backslash stands for itself and the "c" is read next.
        uint32_t next = AtEnd() ? 0 : Peek();
        if (IsAsciiLetter(next) || (inClass && (IsDecimalDigit(next) || next == '_'))) {
          ++at_;
          c = next % 32;
        } else {
          --at_;
          c = '\\';
        }
        break;
      }
      case 'x':
      case 'u': {
        size_t digits = c == 'x' ? 2 : 4;
        uint32_t value = 0;
        bool complete = true;
        for (size_t i = 0; i < digits && complete; ++i) {
          complete = HasAhead(i + 1) && IsHexDigit(Peek(i));
          if (complete) value = value * 16 + HexValue(Peek(i));
        }
        // Too few digits: the letter stands for itself.
        if (complete) {
          at_ += digits;
          c = value;
        }
        break;
      }
      case 'k':
        if (inClass && census_.named) {
          Fail(ExpressionFault::Invalid);
          return false;
        }
        break;
      default:
        if (IsOctalDigit(c)) c = LegacyOctal(c);
        break;  // any other character stands for itself, "8" and "9" too
    }
    set = {{c, c}};
    return true;
  }

  // Up to three octal digits, the first already taken, worth at most 0377.
  uint32_t LegacyOctal(uint32_t first) {
    uint32_t value = first - '0';
    size_t most = first <= '3' ? 2 : 1;
    for (size_t i = 0; i < most && !AtEnd() && IsOctalDigit(Peek()); ++i) value = value * 8 + (Take() - '0');
    return value;
  }

  // One member of a class: a unit, or the set of "\d" and the like.
  bool ClassAtom(CodeUnitSet& set) {
    uint32_t c = Take();
    if (c != '\\') {
      set = {{c, c}};
      return true;
    }
    if (AtEnd()) {
      Fail(ExpressionFault::Invalid);
      return false;
    }
    if (Peek() == 'B') {  // only a boundary outside a class
      ++at_;
      set = {{'B', 'B'}};
      return true;
    }
    return CharacterEscape(true, set);
  }

  static bool IsSingle(const CodeUnitSet& set) { return set.size() == 1 && set[0].first == set[0].last; }

  uint32_t CharacterClass() {
    bool negated = TakeIf('^');
    CodeUnitSet members;
    for (;;) {
      if (AtEnd()) return Fail(ExpressionFault::Invalid);
      if (TakeIf(']')) break;
      // "[:alpha:]", "[.a.]" and "[=a=]" inside a class are POSIX, which the
      // host once took; refused rather than read differently.
      if (Peek() == '[' && HasAhead(2) && std::wstring(L":.=").find(text_[at_ + 1]) != std::wstring::npos) {
        return Fail(ExpressionFault::Invalid);
      }
      CodeUnitSet low;
      if (!ClassAtom(low)) return NewNode(Node());
      bool range = HasAhead(2) && Peek() == '-' && Peek(1) != ']';
      if (!range) {
        members.insert(members.end(), low.begin(), low.end());
        continue;
      }
      ++at_;
      CodeUnitSet high;
      if (!ClassAtom(high)) return NewNode(Node());
      if (!IsSingle(low) || !IsSingle(high)) {
        // A class escape at either end: no range, both sides and the dash.
        members.insert(members.end(), low.begin(), low.end());
        members.insert(members.end(), high.begin(), high.end());
        members.push_back({'-', '-'});
        continue;
      }
      if (low[0].first > high[0].first) return Fail(ExpressionFault::Invalid);
      members.push_back({low[0].first, high[0].first});
    }
    members = Normalised(std::move(members));
    return NewSet(negated ? Complement(members) : std::move(members));
  }

  bool ReferencesUnknownName() const {
    for (const std::wstring& name : referencedNames_) {
      if (names_.count(name) == 0) return true;
    }
    return false;
  }

  const std::wstring& text_;
  size_t room_;
  SyntaxTree& tree_;
  std::vector<Node>& nodes_;
  GroupCensus census_;
  std::unordered_set<uint32_t> units_;
  std::set<std::wstring> names_;
  std::set<std::wstring> referencedNames_;
  size_t at_ = 0;
  int depth_ = 0;
  bool hasBackReference_ = false;
  ExpressionFault fault_ = ExpressionFault::None;
};

}  // namespace

ExpressionFault ParseExpression(const std::wstring& text, size_t room, SyntaxTree& tree) {
  tree = SyntaxTree();
  return Parser(text, room, tree).Parse(tree.root);
}
