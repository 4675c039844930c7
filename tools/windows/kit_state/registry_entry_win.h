#pragma once
#include <string>

#include "saved_state.h"

// Reads a Tree or Value entry as the registry holds it now: `present`, and
// the keys or the value. False, with the reason, when it cannot be read.
bool ReadRegistryEntry(SavedEntry& entry, std::wstring& error);
// Makes the registry hold what `saved` holds: a tree is deleted and written
// anew, a value set or deleted.
bool WriteRegistryEntry(const SavedEntry& saved, std::wstring& error);
