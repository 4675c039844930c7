#include "notifications/url_expression.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint32_t UNBOUNDED = std::numeric_limits<uint32_t>::max();
constexpr uint32_t LAST_UNIT = std::numeric_limits<uint32_t>::max();
// Sizes are counted up to here and no further, so that nested repeats cannot
// overflow the count before it is compared with the room.
constexpr uint64_t SIZE_CAP = uint64_t(1) << 40;

uint64_t SizeSum(uint64_t a, uint64_t b) { return std::min(a + b, SIZE_CAP); }

uint64_t SizeTimes(uint64_t size, uint64_t count) {
  if (size == 0 || count == 0) return 0;
  return size > SIZE_CAP / count ? SIZE_CAP : size * count;
}

CodeUnitSet Normalised(CodeUnitSet set) {
  std::sort(set.begin(), set.end(), [](const CodeUnitRange& a, const CodeUnitRange& b) { return a.first < b.first; });
  CodeUnitSet merged;
  for (const CodeUnitRange& range : set) {
    if (!merged.empty() && (merged.back().last == LAST_UNIT || range.first <= merged.back().last + 1)) {
      merged.back().last = std::max(merged.back().last, range.last);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

CodeUnitSet Complement(const CodeUnitSet& set) {
  CodeUnitSet result;
  uint32_t next = 0;
  bool open = true;
  for (const CodeUnitRange& range : set) {
    if (range.first > next) result.push_back({next, range.first - 1});
    if (range.last == LAST_UNIT) {
      open = false;
      break;
    }
    next = range.last + 1;
  }
  if (open) result.push_back({next, LAST_UNIT});
  return result;
}

const CodeUnitSet DIGITS = {{'0', '9'}};
const CodeUnitSet WORD_UNITS = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
const CodeUnitSet WHITE_SPACE = {{0x09, 0x0D}, {0x20, 0x20},     {0xA0, 0xA0},     {0x1680, 0x1680},
                                 {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F},
                                 {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};
const CodeUnitSet LINE_TERMINATORS = {{0x0A, 0x0A}, {0x0D, 0x0D}, {0x2028, 0x2029}};

bool IsHexDigit(uint32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

uint32_t HexValue(uint32_t c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

struct Node {
  enum class Kind : uint8_t { Empty, Unit, Set, Assert, Concatenation, Alternation, Repeat };
  Kind kind = Kind::Empty;
  uint32_t value = 0;  // Unit: the code unit; Set: index into the parser's sets; Assert: the assertion
  uint32_t min = 0;
  uint32_t max = 0;
  std::vector<uint32_t> children;
  uint64_t size = 0;  // instructions it compiles to
};

// Recursive descent over the ECMAScript grammar; nesting is limited, so the
// recursion is shallow whatever the text.
class Parser {
 public:
  Parser(const std::wstring& text, size_t room) : text_(text), room_(room) { nodes.reserve(text.size() + 1); }

  ExpressionFault Parse(uint32_t& root) {
    root = Disjunction();
    if (fault_ == ExpressionFault::None && !AtEnd()) fault_ = ExpressionFault::Invalid;  // a stray ")"
    return fault_;
  }

  std::vector<Node> nodes;
  std::vector<CodeUnitSet> sets;
  bool usesWordBoundaries = false;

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
  size_t at_ = 0;
  int depth_ = 0;
  ExpressionFault fault_ = ExpressionFault::None;
};

}  // namespace

// Writes a parsed expression as instructions: forks where the automaton may
// go two ways, copies of a repeated item for its counts.
class ExpressionEmitter {
 public:
  ExpressionEmitter(UrlProgram& program, const Parser& parser) : program_(program), parser_(parser) {}

  void Emit(uint32_t index) {
    const Node& node = parser_.nodes[index];
    switch (node.kind) {
      case Node::Kind::Empty:
        break;
      case Node::Kind::Unit:
        Add(Instruction::Op::Consume, program_.UnitSetIndex(node.value));
        break;
      case Node::Kind::Set:
        Add(Instruction::Op::Consume, program_.SetIndex(parser_.sets[node.value]));
        break;
      case Node::Kind::Assert:
        Add(Instruction::Op::Assert, node.value);
        break;
      case Node::Kind::Concatenation:
        for (uint32_t child : node.children) Emit(child);
        break;
      case Node::Kind::Alternation:
        EmitAlternation(node.children);
        break;
      case Node::Kind::Repeat:
        EmitRepeat(node.children[0], node.min, node.max);
        break;
    }
  }

 private:
  uint32_t Add(Instruction::Op op, uint32_t x = 0, uint32_t y = 0) {
    uint32_t at = program_.NextIndex();
    program_.instructions_.push_back({op, x, y});
    return at;
  }
  Instruction& At(uint32_t index) { return program_.instructions_[index]; }

  void EmitAlternation(const std::vector<uint32_t>& branches) {
    std::vector<uint32_t> jumpsToEnd;
    for (size_t i = 0; i + 1 < branches.size(); ++i) {
      uint32_t fork = Add(Instruction::Op::Fork);
      At(fork).x = program_.NextIndex();
      Emit(branches[i]);
      jumpsToEnd.push_back(Add(Instruction::Op::Jump));
      At(fork).y = program_.NextIndex();
    }
    Emit(branches.back());
    for (uint32_t jump : jumpsToEnd) At(jump).x = program_.NextIndex();
  }

  void EmitRepeat(uint32_t item, uint32_t min, uint32_t max) {
    if (max == UNBOUNDED) {
      if (min == 0) {
        uint32_t fork = Add(Instruction::Op::Fork);
        At(fork).x = program_.NextIndex();
        Emit(item);
        Add(Instruction::Op::Jump, fork);
        At(fork).y = program_.NextIndex();
        return;
      }
      for (uint32_t i = 1; i < min; ++i) Emit(item);
      uint32_t loop = program_.NextIndex();
      Emit(item);
      uint32_t fork = Add(Instruction::Op::Fork, loop);
      At(fork).y = program_.NextIndex();
      return;
    }
    for (uint32_t i = 0; i < min; ++i) Emit(item);
    // Each optional copy may be skipped to the end: the same URLs as nesting
    // them, with one fork each.
    std::vector<uint32_t> skips;
    for (uint32_t i = min; i < max; ++i) {
      uint32_t fork = Add(Instruction::Op::Fork);
      At(fork).x = program_.NextIndex();
      skips.push_back(fork);
      Emit(item);
    }
    for (uint32_t fork : skips) At(fork).y = program_.NextIndex();
  }

  UrlProgram& program_;
  const Parser& parser_;
};

bool SetContains(const CodeUnitSet& set, uint32_t unit) {
  auto after = std::upper_bound(set.begin(), set.end(), unit,
                                [](uint32_t value, const CodeUnitRange& range) { return value < range.first; });
  return after != set.begin() && unit <= std::prev(after)->last;
}

const char* DescribeFault(ExpressionFault fault) {
  switch (fault) {
    case ExpressionFault::None:
      return "usable";
    case ExpressionFault::Invalid:
      return "not a valid expression";
    case ExpressionFault::BackReference:
      return "back-references are not supported";
    case ExpressionFault::LookAhead:
      return "look-ahead groups are not supported";
    case ExpressionFault::RepeatTooLarge:
      return "a repeat count over 1000";
    case ExpressionFault::NestedTooDeep:
      return "groups nested more than 100 deep";
    case ExpressionFault::TooLarge:
      return "too large once its repeats are written out";
  }
  return "unknown";
}

uint32_t UrlProgram::SetIndex(const CodeUnitSet& set) {
  std::vector<uint32_t> key;
  key.reserve(set.size() * 2);
  for (const CodeUnitRange& range : set) {
    key.push_back(range.first);
    key.push_back(range.last);
  }
  auto found = setIndexes_.find(key);
  if (found != setIndexes_.end()) return found->second;
  sets_.push_back(set);
  uint32_t index = static_cast<uint32_t>(sets_.size() - 1);
  setIndexes_.emplace(std::move(key), index);
  return index;
}

uint32_t UrlProgram::UnitSetIndex(uint32_t unit) {
  auto found = unitSetIndexes_.find(unit);
  if (found != unitSetIndexes_.end()) return found->second;
  uint32_t index = SetIndex({{unit, unit}});
  unitSetIndexes_.emplace(unit, index);
  return index;
}

ExpressionFault UrlProgram::Append(const std::wstring& expression, size_t room) {
  Parser parser(expression, room);
  uint32_t root = 0;
  ExpressionFault fault = parser.Parse(root);
  if (fault != ExpressionFault::None) return fault;
  // One more for the accepting instruction.
  if (parser.nodes[root].size >= room) return ExpressionFault::TooLarge;
  starts_.push_back(NextIndex());
  ExpressionEmitter(*this, parser).Emit(root);
  instructions_.push_back({Instruction::Op::Accept, 0, 0});
  if (parser.usesWordBoundaries) usesWordBoundaries_ = true;
  return ExpressionFault::None;
}
