#pragma once
#include <cstddef>
#include <string>

#include "patterns/program.h"
#include "patterns/syntax_tree.h"

// Parses `text` as an ECMAScript expression without flags into `tree`.
// `room` is how many instructions it may compile to: a long expression past
// it is given up without reading the rest.
ExpressionFault ParseExpression(const std::wstring& text, size_t room, SyntaxTree& tree);
