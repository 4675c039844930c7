#pragma once
#include "patterns/code_unit_set.h"
#include "patterns/expression_reader.h"

// The set an escape after "\" stands for, outside a class or in one (what
// is only an escape outside one, such as "\b" as a boundary or "\1" as a
// back-reference, is taken by the caller first): "\d" and the other class
// escapes, control and hex characters, legacy octal, and any other
// character for itself. `namedGroups`: whether the expression has a named
// group, which makes "\k" a reference rather than a "k". False, with the
// fault told to the reader, when it is not valid.
bool ReadCharacterEscape(ExpressionReader& reader, bool inClass, bool namedGroups, CodeUnitSet& set);
