#include "host/thunk_handler_win.h"

#include "atl/library.h"
#include "host/handler_registration.h"
#include "host/process_memory_win.h"
#include "host/thunk_emulation.h"

#if defined(__i386__)

namespace {

class OwnThunkMemory : public ThunkMemory {
 public:
  bool Read(uint32_t address, uint8_t* out, size_t size) override { return ReadOwnMemory(address, out, size); }
  bool WriteUint32(uint32_t address, uint32_t value) override { return WriteOwnMemory32(address, value); }
};

using AddVectoredExceptionHandlerFn = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);

HandlerRegistration thunkHandler;

}  // namespace

LONG CALLBACK ThunkEmulationHandler(EXCEPTION_POINTERS* exceptionPointers) {
  const EXCEPTION_RECORD* record = exceptionPointers->ExceptionRecord;
  CONTEXT* threadContext = exceptionPointers->ContextRecord;
  FaultRecord fault;
  fault.exceptionCode = record->ExceptionCode;
  fault.parameterCount = record->NumberParameters;
  if (record->NumberParameters >= 2) {
    fault.accessKind = record->ExceptionInformation[0];
    fault.address = record->ExceptionInformation[1];
  }
  X86Context context{threadContext->Esp, threadContext->Eip};
  OwnThunkMemory memory;
  int32_t result = EmulateThunk(fault, context, memory);
  if (result == HANDLER_CONTINUE_EXECUTION) threadContext->Eip = context.eip;
  return result;
}

void InstallThunkHandler() {
  thunkHandler.AddOnce([]() -> void* {
    // Kernel32 is in every process for its whole life: no reference needed.
    auto add = FindExport<AddVectoredExceptionHandlerFn>(::GetModuleHandleW(L"kernel32.dll"),
                                                         "AddVectoredExceptionHandler");
    // 0: called after the handlers added before it.
    return add != nullptr ? add(0, ThunkEmulationHandler) : nullptr;
  });
}

#else

void InstallThunkHandler() {}

#endif
