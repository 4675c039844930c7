#pragma once
#include <windows.h>
#include <ole2.h>

#include "atl/com_ptr.h"
#include "atl/window_win.h"

// The ActiveX host window class: a window of this class carries a host
// object that is the OLE control site of one control inside it and keeps
// that control filling its client area.
inline constexpr wchar_t AX_HOST_WINDOW_CLASS[] = L"AtlAxWin90";

// Control creation on a host object.
struct IAxWinHostWindow : public IUnknown {
  // Creates the control named by a class id ("{...}") or a ProgID, activates
  // it in place in `window` (null: the host's own window) and optionally
  // returns it and connects `adviseSink` to its `adviseIid` events.
  virtual HRESULT STDMETHODCALLTYPE CreateControlEx(LPCOLESTR name, HWND window, IStream* stream,
                                                    IUnknown** control, REFIID adviseIid,
                                                    IUnknown* adviseSink) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryControl(REFIID iid, void** out) = 0;
};
__CRT_UUID_DECL(IAxWinHostWindow, 0x23ef3ed2, 0xfa5a, 0x4bb4, 0x94, 0xd4, 0xad, 0x91, 0x8d, 0x65, 0x54, 0xf2)

// Ambient settings of a host object that the hosted document reads.
struct IAxWinAmbientDispatch : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_DocHostFlags(DWORD* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DocHostFlags(DWORD flags) = 0;
};
__CRT_UUID_DECL(IAxWinAmbientDispatch, 0x6ff12940, 0xbf79, 0x4a01, 0x98, 0xc2, 0x44, 0x10, 0xff, 0x41, 0xe8, 0x4e)

// Registers the host window class and the two messages, once per process.
BOOL AtlAxWinInit();
// "WM_ATLGETHOST" and "WM_ATLGETCONTROL": sent to a host window, each
// answers a counted IUnknown (of the host object or of the control) or 0.
UINT AtlAxGetHostMessage();
UINT AtlAxGetControlMessage();

HRESULT AtlAxGetHost(HWND window, IUnknown** host);
HRESULT AtlAxGetControl(HWND window, IUnknown** control);
// Creates a control in any window, giving it a host object first when it
// has none.
HRESULT AtlAxCreateControlEx(LPCOLESTR name, HWND window, IStream* stream, IUnknown** host, IUnknown** control,
                             REFIID adviseIid, IUnknown* adviseSink);

// A window handle with the control-hosting calls.
class CAxWindow : public CWindow {
 public:
  CAxWindow() { AtlAxWinInit(); }

  template <class Q>
  HRESULT QueryHost(Q** out) const {
    return QueryThrough(AtlAxGetHost, __uuidof(Q), reinterpret_cast<void**>(out));
  }
  template <class Q>
  HRESULT QueryControl(Q** out) const {
    return QueryThrough(AtlAxGetControl, __uuidof(Q), reinterpret_cast<void**>(out));
  }
  HRESULT CreateControlEx(LPCOLESTR name, IUnknown** control = nullptr) {
    return AtlAxCreateControlEx(name, m_hWnd, nullptr, nullptr, control, IID_NULL, nullptr);
  }

 private:
  HRESULT QueryThrough(HRESULT (*get)(HWND, IUnknown**), REFIID iid, void** out) const {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    CComPtr<IUnknown> object;
    HRESULT result = get(m_hWnd, object.Receive());
    if (FAILED(result)) return result;
    return object->QueryInterface(iid, out);
  }
};
