#include "host/dep_policy.h"

// The DEP decision is not made yet: every "OPTIONS" lands here and changes
// nothing about the process.
void ApplyDepPolicy(bool, bool) {}
