#pragma once
#include <windows.h>

#include <utility>

#include "atl/subclass_win.h"
#include "atl/window_win.h"

// A window object with its own window procedure, bound to an existing window
// by subclassing. Messages go to ProcessWindowMessage first; what it leaves
// unhandled goes on to the window's previous procedure. After the window's
// last message (WM_NCDESTROY) the binding ends and OnFinalMessage is called,
// once the outermost message of that window has returned.
//
// The object is bound through the common-controls subclass chain, which
// carries the object pointer itself: no executable code is generated.
template <class TBase = CWindow>
class CWindowImplBaseT : public TBase {
 public:
  CWindowImplBaseT() = default;
  CWindowImplBaseT(const CWindowImplBaseT&) = delete;
  CWindowImplBaseT& operator=(const CWindowImplBaseT&) = delete;

  // Handles one message; TRUE when handled, with its result in `result`.
  virtual BOOL ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }
  // A window object must not outlive its binding: a window still bound is
  // released here so that it never calls into a deleted object.
  virtual ~CWindowImplBaseT() { UnsubclassWindow(); }
  virtual SUBCLASSPROC GetWindowProc() { return &WindowProc; }
  virtual void OnFinalMessage(HWND) {}

  // Binds this object to `window`. FALSE (with the thread's last error) when
  // the object is already bound or the system refuses.
  BOOL SubclassWindow(HWND window) {
    if (this->m_hWnd != nullptr || !::IsWindow(window)) {
      ::SetLastError(this->m_hWnd != nullptr ? ERROR_ALREADY_EXISTS : ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    SUBCLASSPROC procedure = GetWindowProc();
    if (!SetSubclass(window, procedure, SubclassId(), reinterpret_cast<DWORD_PTR>(this))) return FALSE;
    this->m_hWnd = window;
    procedure_ = procedure;
    return TRUE;
  }

  // Unbinds the object; the window keeps running its previous procedure.
  HWND UnsubclassWindow() {
    HWND window = this->m_hWnd;
    if (window == nullptr) return nullptr;
    if (procedure_ != nullptr) RemoveSubclass(window, procedure_, SubclassId());
    procedure_ = nullptr;
    this->m_hWnd = nullptr;
    destroyed_ = false;
    return window;
  }

 private:
  UINT_PTR SubclassId() const { return reinterpret_cast<UINT_PTR>(this); }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR reference) {
    auto* self = reinterpret_cast<CWindowImplBaseT*>(reference);
    ++self->depth_;
    LRESULT result = 0;
    BOOL handled = self->ProcessWindowMessage(window, message, wParam, lParam, result, 0);
    if (!handled) result = DefSubclass(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) self->destroyed_ = true;
    --self->depth_;
    if (self->destroyed_ && self->depth_ == 0) {
      self->UnsubclassWindow();
      self->OnFinalMessage(window);  // may delete the object
    }
    return result;
  }

  SUBCLASSPROC procedure_ = nullptr;
  int depth_ = 0;
  bool destroyed_ = false;
};

// Windows of a class of their own: `T::ClassName()` names the class, which is
// registered on first use. The object is bound before the window's first
// message, so it sees WM_NCCREATE and WM_CREATE.
template <class T, class TBase = CWindow>
class CWindowImpl : public CWindowImplBaseT<TBase> {
 public:
  // Null (with the thread's last error) when the window cannot be created.
  HWND Create(HWND parent, const RECT& rect, const wchar_t* title, DWORD style, DWORD exStyle = 0, UINT id = 0) {
    if (this->m_hWnd != nullptr) {
      ::SetLastError(ERROR_ALREADY_EXISTS);
      return nullptr;
    }
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!RegisterOnce(instance)) return nullptr;
    Creating() = this;
    HWND window = ::CreateWindowExW(exStyle, T::ClassName(), title, style, rect.left, rect.top,
                                    rect.right - rect.left, rect.bottom - rect.top, parent,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance, nullptr);
    Creating() = nullptr;
    return window;
  }

 private:
  static CWindowImpl*& Creating() {
    thread_local CWindowImpl* creating = nullptr;
    return creating;
  }

  static bool RegisterOnce(HINSTANCE instance) {
    WNDCLASSEXW windowClass = {sizeof windowClass};
    if (::GetClassInfoExW(instance, T::ClassName(), &windowClass)) return true;
    windowClass.lpfnWndProc = &StartWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = T::ClassName();
    return ::RegisterClassExW(&windowClass) != 0;
  }

  // The class procedure: binds the object being created to its window at the
  // first message, then passes that message through the new binding. Later
  // it is the end of the chain.
  static LRESULT CALLBACK StartWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWindowImpl* self = std::exchange(Creating(), nullptr);
    if (self == nullptr || !self->SubclassWindow(window)) return ::DefWindowProcW(window, message, wParam, lParam);
    auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC));
    return ::CallWindowProcW(current, window, message, wParam, lParam);
  }
};
