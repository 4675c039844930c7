#pragma once
#include <cstdint>
#include <vector>

#include "patterns/code_unit_set.h"

constexpr uint32_t UNBOUNDED = 0xFFFFFFFFu;

// What a look-around node asks of the text beside its position.
enum class LookAroundKind : uint32_t { Ahead, NotAhead, Behind, NotBehind };

inline bool LooksAhead(LookAroundKind kind) { return kind == LookAroundKind::Ahead || kind == LookAroundKind::NotAhead; }
inline bool IsNegated(LookAroundKind kind) { return kind == LookAroundKind::NotAhead || kind == LookAroundKind::NotBehind; }

// One item of a parsed expression; children are indexes into the same tree.
struct Node {
  enum class Kind : uint8_t { Empty, Unit, Set, Assert, Concatenation, Alternation, Repeat, LookAround };
  Kind kind = Kind::Empty;
  // Unit: the code unit; Set: index into the tree's sets; Assert: the
  // assertion; LookAround: its LookAroundKind (the body is the only child).
  uint32_t value = 0;
  uint32_t min = 0;
  uint32_t max = 0;
  std::vector<uint32_t> children;
  uint64_t size = 0;     // instructions it compiles to where it stands
  uint64_t work = 0;     // nodes the emitter visits to write it
  uint32_t nesting = 0;  // groups, look-arounds and repeats nested in it, itself included
};

struct SyntaxTree {
  std::vector<Node> nodes;
  InternedSets sets;
  uint32_t root = 0;
  bool usesWordBoundaries = false;
  bool usesLookArounds = false;
  // A quantifier right after another ("a**", "a{2}{3}"): refused by the
  // ECMAScript grammar, taken by the host as it always has.
  bool stacksQuantifiers = false;
  // Written once whatever repeats them: the bodies of look-arounds (with
  // their accepting instruction), and the ranges of the sets and units.
  uint64_t lookAroundSize = 0;
  uint64_t lookAroundWork = 0;
  uint64_t setRanges = 0;
};
