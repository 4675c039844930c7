#pragma once
#include <cstddef>
#include <cstdint>

// Access to this process's memory at addresses that may not be mapped, for
// code that runs inside an exception handler and must not fault itself.

// Copies `size` bytes at `address` to `out`; false when some byte is not in
// committed, readable memory (guard pages included: touching one would
// spend the guard).
bool ReadOwnMemory(uintptr_t address, void* out, size_t size);
// Stores four bytes at `address`; false, having written nothing, when some
// byte is not in committed, writable memory.
bool WriteOwnMemory32(uintptr_t address, uint32_t value);
