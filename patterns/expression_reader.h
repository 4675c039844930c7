#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "patterns/program.h"

// The text of an expression being parsed, where reading stands in it, and
// the first fault met: later faults are consequences of that one, so only
// the first is told.
class ExpressionReader {
 public:
  explicit ExpressionReader(const std::wstring& text) : text_(text) {}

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
  void Skip(size_t count = 1) { at_ += count; }
  // Steps back over the unit just taken.
  void Unread() { --at_; }
  size_t Position() const { return at_; }
  void Rewind(size_t position) { at_ = position; }

  bool Failed() const { return fault_ != ExpressionFault::None; }
  ExpressionFault Fault() const { return fault_; }
  void Fail(ExpressionFault fault) {
    if (!Failed()) fault_ = fault;
  }

 private:
  const std::wstring& text_;
  size_t at_ = 0;
  ExpressionFault fault_ = ExpressionFault::None;
};
