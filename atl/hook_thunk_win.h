#pragma once
#include <windows.h>

// Binds a hook procedure to one object, so that several objects on a thread
// each receive exactly the calls of their own hook.
//
// 32-bit: a 10-byte executable stub loads the object into ECX and jumps to a
// thiscall entry. 64-bit: a fixed table of hook procedures, one per slot,
// each calling the object bound to its slot; nothing executable is generated.
class CHookThunk {
 public:
  using Handler = LRESULT (*)(void* object, int code, WPARAM wParam, LPARAM lParam);

  CHookThunk() = default;
  ~CHookThunk() { Free(); }
  CHookThunk(const CHookThunk&) = delete;
  CHookThunk& operator=(const CHookThunk&) = delete;

  // Binds `object` to `H`. False (with the thread's last error) when no stub
  // or slot is available.
  template <Handler H>
  bool Init(void* object) {
    Free();
#if defined(_M_IX86) || defined(__i386__)
    return InitStub(object, reinterpret_cast<void*>(&ThiscallEntry<H>));
#else
    return InitSlot(object, H);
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
  bool InitStub(void* object, void* target);
#else
  bool InitSlot(void* object, Handler handler);
  int slot_ = -1;
#endif
  HOOKPROC procedure_ = nullptr;
};
