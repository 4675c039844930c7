#pragma once
#include <windows.h>

// Adds ThunkEmulationHandler as a vectored exception handler, once per
// process. Only 32-bit x86 has window-procedure thunks to emulate; elsewhere
// this adds nothing.
void InstallThunkHandler();

#if defined(__i386__)
// Performs the effect of a window-procedure thunk whose execution DEP
// refused, and resumes the thread at the thunk's jump target.
LONG CALLBACK ThunkEmulationHandler(EXCEPTION_POINTERS* exceptionPointers);
#endif
