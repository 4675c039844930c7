#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "patterns/code_unit_set.h"

struct SyntaxTree;

// URL expressions compiled into the instructions of an automaton that reads a
// URL once, left to right, whatever the expression: no backtracking, so no
// expression can take exponential time or deep recursion to match.

enum class Assertion : uint32_t { TextStart, TextEnd, WordBoundary, NotWordBoundary };

// An Assert instruction whose x is LOOK_AROUND_ASSERTIONS + i holds where the
// program's look-around i does.
constexpr uint32_t LOOK_AROUND_ASSERTIONS = 4;

// A look-around's body is a program of its own from `start` to an accepting
// instruction: a look-ahead's reversed, to be read from the end of the URL
// back to the position asked about, a look-behind's as written, read up to it.
struct LookAround {
  uint32_t start;
  bool ahead;
  bool negated;
};

struct Instruction {
  enum class Op : uint8_t { Consume, Fork, Jump, Assert, Accept };
  Op op;
  // Consume: the set's index; Fork and Jump: a target; Assert: the assertion.
  uint32_t x;
  // Fork: the second target.
  uint32_t y;
};

// Why an expression is not used; each counts as matching nothing.
enum class ExpressionFault {
  None,
  Invalid,
  BackReference,
  RepeatTooLarge,
  NestedTooDeep,
  TooLarge,
};

// Text for the extension's log: "not a valid expression" and the like.
const char* DescribeFault(ExpressionFault fault);

// The limits that keep compiling and matching bounded. Nesting counts
// groups, look-arounds and repeats together.
constexpr uint32_t LARGEST_REPEAT = 1000;
constexpr int DEEPEST_NESTING = 100;
// Compiling visits at most this many syntax nodes per unit of room.
constexpr uint64_t COMPILE_VISITS_PER_COST = 4;

// Instructions of any number of expressions, each with its own start; a
// consuming instruction goes on at the next one.
class UrlProgram {
 public:
  // Compiles `expression` (ECMAScript grammar, no flags, matched against the
  // whole URL) after the instructions already here. On a fault nothing is
  // added. `room` is the most it may add to Cost(); compiling takes time in
  // proportion to that room at most, whatever the expression.
  ExpressionFault Append(const std::wstring& expression, size_t room);
  // The same for an expression already parsed with ParseExpression.
  ExpressionFault AppendParsed(const SyntaxTree& tree, size_t room);

  // Adds the expressions of `other` after the ones here, sharing the sets
  // both have.
  void Absorb(const UrlProgram& other);
  // Drops what only adding expressions needs; they can still be added.
  void ReleaseIndexes();

  // What the program costs to keep and to match: its instructions and the
  // ranges of its sets.
  size_t Cost() const { return instructions_.size() + sets_.Ranges(); }

  const std::vector<Instruction>& Instructions() const { return instructions_; }
  const std::vector<CodeUnitSet>& Sets() const { return sets_.Sets(); }
  const std::vector<uint32_t>& Starts() const { return starts_; }
  bool UsesWordBoundaries() const { return usesWordBoundaries_; }
  // Whether some assertion looks further than the characters beside it, so
  // that only LookAroundMatcher can match the program.
  bool UsesLookArounds() const { return usesLookArounds_; }
  const std::vector<LookAround>& LookArounds() const { return lookArounds_; }

 private:
  friend class ExpressionEmitter;
  // Interns `set`, so that expressions share the sets they have in common.
  uint32_t SetIndex(const CodeUnitSet& set);
  uint32_t UnitSetIndex(uint32_t unit);
  uint32_t NextIndex() const { return static_cast<uint32_t>(instructions_.size()); }

  std::vector<Instruction> instructions_;
  InternedSets sets_;
  std::vector<uint32_t> starts_;
  std::vector<LookAround> lookArounds_;
  bool usesWordBoundaries_ = false;
  bool usesLookArounds_ = false;
};
