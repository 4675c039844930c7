#pragma once
#include "patterns/code_unit_set.h"
#include "patterns/expression_reader.h"

// The set a class stands for, read after its "[" up to and with its "]",
// complemented when it starts with "^". `namedGroups` as for escapes. False,
// with the fault told to the reader, when it is not valid.
bool ReadCharacterClass(ExpressionReader& reader, bool namedGroups, CodeUnitSet& set);
