#pragma once

// The package's guard around the host's registration: before the new exe
// registers itself the registration is saved to a file in the install
// folder; the installation's rollback puts it back exactly (or removes what
// did not exist), and its commit deletes the file. Each returns true on
// success; a failed save fails the installation before anything changed.
bool SaveRegistration();
// Without a readable, whole saved file nothing is changed and the result is
// false: a rollback never guesses.
bool RestoreRegistration();
bool DiscardSavedRegistration();
