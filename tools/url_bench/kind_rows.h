#pragma once

// The list kinds at 40, 2,000 and 30,000 patterns, decided by the host's
// engine, RE2::Set and Hyperscan in the same run: compile time, heap kept,
// the first and later decisions, the undecided ones and disagreements; and
// per-character speed on a long URL.
void KindRows();
void PerCharacterSpeed();
// Compile time of the 63 KB pattern that repeats one class of 21,000 units
// 43,000 times, alone and eight of them.
void LargeRepeatedClassCompile();
