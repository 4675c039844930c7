#pragma once
#include <windows.h>
#include <oaidl.h>

// The scripted WebBrowser control used by tests in a prefix of their own,
// registered there under the WebBrowser class id. Tests reach it through the
// control's IWebBrowser2 (QueryInterface for IScriptedBrowser) or script it
// through the URLs they navigate to (see the README).

// What one raised event left behind.
struct ScriptedEventOutcome {
  HRESULT invokeResult;     // the sink's answer
  VARIANT_BOOL cancel;      // the cancel flag after the sink returned
  IDispatch* newWindow;     // NewWindow2/3: what the sink wrote to ppDisp (counted)
};

// What the control has seen so far.
struct ScriptedBrowserState {
  long navigations;           // navigations that went ahead
  long cancelledNavigations;  // BeforeNavigate2 answered with cancel
  long claimedKeys;           // keys it claimed in TranslateAccelerator
  long offeredKeys;           // key messages offered to TranslateAccelerator
  long opticalZoom;           // last ExecWB(OLECMDID_OPTICAL_ZOOM) percent, 0 if none
  long defaultNewWindows;     // new windows left to the control's own handling
  long closedByPage;          // WindowClosing answered without cancel
  wchar_t lastUrl[512];       // URL of the last navigation that went ahead
};

struct IScriptedBrowser : public IUnknown {
  // Raises event `id` to every connected sink with the control's own
  // argument layout; strings come from `text`, numbers from `number`, flags
  // from `flag`; the dispatch argument is the control, or a frame object.
  virtual HRESULT STDMETHODCALLTYPE RaiseEvent(DISPID id, const wchar_t* text, long number, VARIANT_BOOL flag,
                                               BOOL fromFrame, ScriptedEventOutcome* outcome) = 0;
  // Raises event `id` with arguments exactly as given.
  virtual HRESULT STDMETHODCALLTYPE RaiseRaw(DISPID id, DISPPARAMS* params, HRESULT* invokeResult) = 0;
  // The virtual key that TranslateAccelerator claims (0: none).
  virtual HRESULT STDMETHODCALLTYPE SetClaimedKey(UINT virtualKey) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetState(ScriptedBrowserState* state) = 0;
  // The UI handler given to the current document (counted; null if none).
  virtual HRESULT STDMETHODCALLTYPE GetUIHandler(IUnknown** handler) = 0;
  // The client site the control was given (counted).
  virtual HRESULT STDMETHODCALLTYPE GetClientSite(IUnknown** site) = 0;
};
__CRT_UUID_DECL(IScriptedBrowser, 0x0e26de88, 0x41cd, 0x4033, 0xb5, 0xdc, 0x92, 0xec, 0x76, 0xa4, 0x0e, 0x2e)

// Set in the test process before the control is created, it makes one step
// of hosting fail: "create" (the class factory), "webbrowser" (no
// IWebBrowser2), "advise" (no event connection point), "window" (no window),
// "application" (no application object).
inline constexpr wchar_t SCRIPTED_BROWSER_FAIL_VARIABLE[] = L"SCRIPTED_BROWSER_FAIL";
