#pragma once

// What one check of a URL against compiled expressions found. OverBudget:
// it would have cost more than it was given, so it decided nothing.
enum class MatchOutcome { Matches, DoesNotMatch, OverBudget };
