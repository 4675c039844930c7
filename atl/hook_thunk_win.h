#pragma once
#include <windows.h>

// Binds a hook procedure to one object, so that several objects on a thread
// each receive exactly the calls of their own hook.
//
// A small stub in executable, read-only memory puts the object in front of the hook's
// arguments and jumps to the handler: on 32-bit it loads the object into ECX
// for a thiscall entry, on 64-bit it shifts the register arguments. There is
// no limit on the number of bound objects but memory.
class CHookThunk {
 public:
  using Handler = LRESULT (*)(void* object, int code, WPARAM wParam, LPARAM lParam);

  CHookThunk() = default;
  ~CHookThunk() { Free(); }
  CHookThunk(const CHookThunk&) = delete;
  CHookThunk& operator=(const CHookThunk&) = delete;

  // Binds `object` to `H`. False (with the thread's last error) when no stub
  // can be allocated.
  template <Handler H>
  bool Init(void* object) {
    Free();
#if defined(_M_IX86) || defined(__i386__)
    return InitStub(object, reinterpret_cast<void*>(&ThiscallEntry<H>));
#else
    return InitStub(object, reinterpret_cast<void*>(H));
#endif
  }
  // The procedure to hand to SetWindowsHookEx; null when not bound.
  HOOKPROC Procedure() const { return procedure_; }
  void Free();

 private:
#if defined(_M_IX86) || defined(__i386__)
  template <Handler H>
  static LRESULT __attribute__((thiscall)) ThiscallEntry(void* object, int code, WPARAM wParam, LPARAM lParam) {
    return H(object, code, wParam, lParam);
  }
#endif
  bool InitStub(void* object, void* target);

  HOOKPROC procedure_ = nullptr;
};
