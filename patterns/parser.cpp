#include "patterns/parser.h"

#include <cstdint>
#include <string>
#include <vector>

#include "patterns/character_class.h"
#include "patterns/character_escape.h"
#include "patterns/expression_reader.h"
#include "patterns/group_census.h"
#include "patterns/group_references.h"
#include "patterns/quantifier.h"
#include "patterns/tree_builder.h"

namespace {

// Recursive descent over the ECMAScript grammar without flags, with the
// web-compatibility rules that browsers apply to such expressions (a lone
// brace is literal, "\8" is an 8, "\12" is octal without twelve groups).
// Nesting is limited, so the recursion is shallow whatever the text.
// Escapes, classes and quantifiers are read apart; this is the structure
// around them: alternatives, terms, atoms and groups.
class Parser {
 public:
  Parser(const std::wstring& text, size_t room, SyntaxTree& tree)
      : reader_(text), room_(room), builder_(tree, text.size()), census_(CountGroups(text)) {}

  ExpressionFault Parse(uint32_t& root) {
    root = Disjunction();
    if (!reader_.Failed() && !reader_.AtEnd()) reader_.Fail(ExpressionFault::Invalid);  // a stray ")"
    if (!reader_.Failed()) reader_.Fail(references_.Fault());
    return reader_.Fault();
  }

 private:
  enum class Quantifiable { Yes, No, AsEmptyOrItself };

  bool Failed() const { return reader_.Failed(); }
  uint32_t Fail(ExpressionFault fault) {
    reader_.Fail(fault);
    return Abandoned();
  }
  // A node in place of an item given up after a fault, told already.
  uint32_t Abandoned() { return builder_.NewNode(Node()); }

  uint32_t Disjunction() {
    std::vector<uint32_t> branches{Alternative()};
    while (!Failed() && reader_.TakeIf('|')) branches.push_back(Alternative());
    if (branches.size() == 1) return branches[0];
    return builder_.NewComposite(Node::Kind::Alternation, branches);
  }

  uint32_t Alternative() {
    std::vector<uint32_t> terms;
    // Outside any group no later item can make the expression smaller, so a
    // long one past the room is given up without reading the rest.
    uint64_t size = 0;
    while (!Failed() && !reader_.AtEnd() && reader_.Peek() != '|' && reader_.Peek() != ')') {
      terms.push_back(Term());
      size = SizeSum(size, builder_.At(terms.back()).size);
      if (depth_ == 0 && size >= room_) return Fail(ExpressionFault::TooLarge);
    }
    if (terms.empty()) return builder_.NewEmpty(0);
    return builder_.NewComposite(Node::Kind::Concatenation, terms);
  }

  uint32_t Term() {
    Quantifiable quantifiable = Quantifiable::Yes;
    uint32_t item = Atom(quantifiable);
    if (!Failed() && builder_.At(item).nesting > DEEPEST_NESTING) return Fail(ExpressionFault::NestedTooDeep);
    bool quantified = false;
    while (!Failed() && !reader_.AtEnd()) {
      uint32_t min = 0;
      uint32_t max = UNBOUNDED;
      if (!ReadQuantifier(reader_, min, max)) return item;
      if (quantifiable == Quantifiable::No) return Fail(ExpressionFault::Invalid);
      // Quantifiers may follow each other: "a{2}{3}" is six of "a", as the
      // host has always read it. Each one nests the item once more.
      if (quantified) builder_.NoteStackedQuantifiers();
      quantified = true;
      reader_.TakeIf('?');  // lazy: the same URLs match
      if (quantifiable == Quantifiable::AsEmptyOrItself) {
        // A repeated look-ahead: an iteration that matches nothing ends the
        // loop, so it holds once or is skipped.
        if (min == 0) item = builder_.NewEmpty(builder_.At(item).nesting + 1);
      } else {
        item = builder_.NewRepeat(item, min, max);
      }
      if (builder_.At(item).nesting > DEEPEST_NESTING) return Fail(ExpressionFault::NestedTooDeep);
    }
    return item;
  }

  uint32_t Atom(Quantifiable& quantifiable) {
    uint32_t c = reader_.Take();
    switch (c) {
      case '^':
        quantifiable = Quantifiable::No;
        return builder_.NewAssertion(Assertion::TextStart);
      case '$':
        quantifiable = Quantifiable::No;
        return builder_.NewAssertion(Assertion::TextEnd);
      case '.':
        return builder_.NewSet(Complement(LINE_TERMINATORS));
      case '(':
        return Group(quantifiable);
      case '[': {
        CodeUnitSet set;
        if (!ReadCharacterClass(reader_, census_.named, set)) return Abandoned();
        return builder_.NewSet(std::move(set));
      }
      case '*':
      case '+':
      case '?':
        return Fail(ExpressionFault::Invalid);  // nothing to repeat
      case '{': {
        reader_.Unread();
        uint32_t min = 0;
        uint32_t max = 0;
        if (ReadBracedQuantifier(reader_, min, max)) return Fail(ExpressionFault::Invalid);  // nothing to repeat
        reader_.Skip();
        return builder_.NewUnit(c);
      }
      case '\\':
        return AtomEscape(quantifiable);
      default:
        return builder_.NewUnit(c);
    }
  }

  uint32_t Group(Quantifiable& quantifiable) {
    bool lookAround = false;
    LookAroundKind kind = LookAroundKind::Ahead;
    if (reader_.TakeIf('?')) {
      if (reader_.AtEnd()) return Fail(ExpressionFault::Invalid);
      uint32_t c = reader_.Take();
      if (c == '=' || c == '!') {
        lookAround = true;
        kind = c == '=' ? LookAroundKind::Ahead : LookAroundKind::NotAhead;
        quantifiable = Quantifiable::AsEmptyOrItself;
      } else if (c == '<' && !reader_.AtEnd() && (reader_.Peek() == '=' || reader_.Peek() == '!')) {
        lookAround = true;
        kind = reader_.Take() == '=' ? LookAroundKind::Behind : LookAroundKind::NotBehind;
        quantifiable = Quantifiable::No;
      } else if (c == '<') {
        std::wstring name;
        if (!ReadGroupName(reader_, name) || !references_.Declare(name)) return Fail(ExpressionFault::Invalid);
      } else if (c != ':') {
        return Fail(ExpressionFault::Invalid);
      }
    }
    if (depth_ >= DEEPEST_NESTING) return Fail(ExpressionFault::NestedTooDeep);
    ++depth_;
    uint32_t inner = Disjunction();
    --depth_;
    if (Failed()) return inner;
    if (!reader_.TakeIf(')')) return Fail(ExpressionFault::Invalid);
    if (lookAround) return builder_.NewLookAround(kind, inner);
    builder_.Enclose(inner);
    return inner;
  }

  uint32_t AtomEscape(Quantifiable& quantifiable) {
    if (reader_.AtEnd()) return Fail(ExpressionFault::Invalid);
    uint32_t c = reader_.Peek();
    if (c == 'b' || c == 'B') {
      reader_.Skip();
      quantifiable = Quantifiable::No;
      return builder_.NewAssertion(c == 'b' ? Assertion::WordBoundary : Assertion::NotWordBoundary);
    }
    if (c >= '1' && c <= '9') {
      size_t start = reader_.Position();
      uint64_t number = 0;
      ReadCount(reader_, number);
      if (number <= census_.captures) {
        references_.ReferToNumber();
        return BackReference();
      }
      reader_.Rewind(start);
    }
    if (c == 'k' && census_.named) {
      reader_.Skip();
      std::wstring name;
      if (!reader_.TakeIf('<') || !ReadGroupName(reader_, name)) return Fail(ExpressionFault::Invalid);
      references_.ReferToName(name);
      return BackReference();
    }
    CodeUnitSet set;
    if (!ReadCharacterEscape(reader_, false, census_.named, set)) return Abandoned();
    return builder_.NewSet(std::move(set));
  }

  // Refused once the whole text is read, so that a fault later in the text
  // is the one told: until then it stands as an empty node.
  uint32_t BackReference() { return builder_.NewEmpty(0); }

  ExpressionReader reader_;
  size_t room_;
  SyntaxTreeBuilder builder_;
  GroupCensus census_;
  GroupReferences references_;
  int depth_ = 0;
};

}  // namespace

ExpressionFault ParseExpression(const std::wstring& text, size_t room, SyntaxTree& tree) {
  tree = SyntaxTree();
  return Parser(text, room, tree).Parse(tree.root);
}
