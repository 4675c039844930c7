#pragma once
#include <set>
#include <string>

#include "patterns/expression_reader.h"

// Reads "name>" (after "(?<" or "\k<"): ASCII letters, digits, "$" and "_",
// not starting with a digit. False when it is not one.
bool ReadGroupName(ExpressionReader& reader, std::wstring& name);

// The group names an expression declares and the back-references it makes.
// Back-references are refused, but only once the whole text is read, so that
// a fault later in the text is the one told; a reference to a name no group
// declares is invalid rather than refused, and names may be declared after
// the reference.
class GroupReferences {
 public:
  // False when the name was declared before.
  bool Declare(const std::wstring& name) { return names_.insert(name).second; }
  void ReferToNumber() { referred_ = true; }
  void ReferToName(const std::wstring& name) {
    referred_ = true;
    referredNames_.insert(name);
  }

  // What the references make of an expression otherwise read without fault.
  ExpressionFault Fault() const;

 private:
  bool ReferToUnknownName() const;

  std::set<std::wstring> names_;
  std::set<std::wstring> referredNames_;
  bool referred_ = false;
};
