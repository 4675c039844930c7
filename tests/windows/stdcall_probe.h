#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

// Calls a function the way Windows and every COM client call a __stdcall
// function compiled elsewhere: the arguments pushed right to left, nothing
// in ECX, the callee removing its arguments. This bypasses the declaration
// our code gives the function, so a missing __stdcall (a thiscall or cdecl
// callee) shows as a stack pointer that moved or as a wrong result instead
// of corrupting the caller. On 64-bit Windows there is one convention; the
// call is a plain call and the stack cannot move.
struct StdcallOutcome {
  uintptr_t result = 0;
  intptr_t stackMoved = 0;  // bytes; 0 when the callee removed exactly its arguments
};

// `words` are the arguments as stack slots (pointers and 32-bit integers one
// each); at most 12.
StdcallOutcome CallStdcall(const void* function, std::initializer_list<uintptr_t> words);
StdcallOutcome CallStdcall(const void* function, const std::vector<uintptr_t>& words);

// The function in slot `slot` of the vtable of interface pointer `object`.
inline const void* VtableSlot(const void* object, int slot) {
  return (*static_cast<const void* const* const*>(object))[slot];
}

// Calls method `slot` of interface pointer `object`, `this` first as COM does.
StdcallOutcome CallMethod(const void* object, int slot, std::initializer_list<uintptr_t> words);

template <class T>
uintptr_t Word(T* pointer) {
  return reinterpret_cast<uintptr_t>(pointer);
}
