#pragma once
#include <windows.h>
#include <exdisp.h>
#include <servprov.h>
#include <shobjidl.h>
#include <urlmon.h>

#include "atl/ax_host_win.h"
#include "atl/com_object.h"
#include "atl/com_ptr.h"
#include "atl/disp_event_win.h"
#include "atl/handle.h"
#include "atl/hook_thunk_win.h"
#include "atl/window_impl_win.h"
#include "browser/browser_window_callbacks.h"
#include "browser/shell_embedding_window_win.h"

// The window that hosts one WebBrowser control: an ActiveX host window with
// the control inside, the control's events turned into virtual callbacks,
// the host services offered to the control, and a thread message hook that
// lets the control see its keys although the message loop knows nothing of
// it. Abstract: the concrete class is created as a CComObject.
class CBrowserWindow : public CWindowImpl<CBrowserWindow, CAxWindow>,
                       public CComObjectRootEx<CComSingleThreadModel>,
                       public IBrowserWindowCallbacks,
                       public IDispEventImpl<1, CBrowserWindow, &DIID_DWebBrowserEvents2>,
                       public INewWindowManager,
                       public IServiceProvider,
                       public IInternetSecurityManager {
 public:
  CBrowserWindow();
  ~CBrowserWindow() override;

  static const CInterfaceEntry* InterfaceTable();
  static const CSinkEntry<CBrowserWindow>* SinkMap();

  // Creates the host window (hidden, a child of `parent`) and brings the
  // control up in it; the first failing step's result is returned and what
  // was done before it stays in place.
  HRESULT Create(HWND parent, const RECT* rect, UINT id);
  // Starts a navigation of the control to `url` (null: the empty URL).
  HRESULT Navigate(const wchar_t* url);

  void OnFinalMessage(HWND window) override;

  // Callbacks, in slot order. The event callbacks receive the event's
  // arguments in declaration order; absent arguments arrive as null.
  virtual HRESULT OnBrowserCreated();
  virtual void OnTopNavigateComplete();
  virtual void OnStatusTextChange(BSTR text);
  virtual void OnProgressChange(long progress, long progressMax);
  virtual void OnCommandStateChange(long command, VARIANT_BOOL enable);
  virtual void OnDownloadBegin();
  virtual void OnDownloadComplete();
  virtual void OnTitleChange(BSTR text);
  virtual void OnPropertyChange(BSTR property);
  virtual void OnBeforeNavigate2(IDispatch* disp, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                 VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel);
  virtual void OnNewWindow2(IDispatch** ppDisp, VARIANT_BOOL* cancel);
  virtual void OnNavigateComplete2(IDispatch* disp, VARIANT* url);
  virtual void OnNewWindow3(IDispatch** ppDisp, VARIANT_BOOL* cancel, DWORD flags, BSTR urlContext, BSTR url);
  virtual void OnDocumentComplete(IDispatch* disp, VARIANT* url);
  virtual void OnQuit();
  virtual void OnVisible(VARIANT_BOOL visible);
  virtual void OnToolBar(VARIANT_BOOL toolBar);
  virtual void OnMenuBar(VARIANT_BOOL menuBar);
  virtual void OnStatusBar(VARIANT_BOOL statusBar);
  virtual void OnFullScreen(VARIANT_BOOL fullScreen);
  virtual void OnTheaterMode(VARIANT_BOOL theaterMode);
  virtual void OnNavigateError(IDispatch* disp, VARIANT* url, VARIANT* frame, VARIANT* statusCode,
                               VARIANT_BOOL* cancel);
  virtual void OnWindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL* cancel);
  // A message for one of the control's windows, before the control sees it;
  // true swallows it.
  virtual bool PreTranslateBrowserMessage(MSG* message);

  // IBrowserWindowCallbacks
  LRESULT OnEmbeddingPosChanging(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

  // INewWindowManager
  STDMETHOD(EvaluateNewWindow)(LPCWSTR url, LPCWSTR name, LPCWSTR urlContext, LPCWSTR features, BOOL replace,
                               DWORD flags, DWORD userActionTime) override;

  // IServiceProvider
  STDMETHOD(QueryService)(REFGUID service, REFIID iid, void** out) override;

  // IInternetSecurityManager: every decision is left to the system default.
  STDMETHOD(SetSecuritySite)(IInternetSecurityMgrSite* site) override;
  STDMETHOD(GetSecuritySite)(IInternetSecurityMgrSite** site) override;
  STDMETHOD(MapUrlToZone)(LPCWSTR url, DWORD* zone, DWORD flags) override;
  STDMETHOD(GetSecurityId)(LPCWSTR url, BYTE* securityId, DWORD* securityIdSize, DWORD_PTR reserved) override;
  STDMETHOD(ProcessUrlAction)(LPCWSTR url, DWORD action, BYTE* policy, DWORD policySize, BYTE* context,
                              DWORD contextSize, DWORD flags, DWORD reserved) override;
  STDMETHOD(QueryCustomPolicy)(LPCWSTR url, REFGUID key, BYTE** policy, DWORD* policySize, BYTE* context,
                               DWORD contextSize, DWORD reserved) override;
  STDMETHOD(SetZoneMapping)(DWORD zone, LPCWSTR pattern, DWORD flags) override;
  STDMETHOD(GetZoneMappings)(DWORD zone, IEnumString** patterns, DWORD flags) override;

  DWORD AdviseCookie() const { return adviseCookie; }
  HHOOK KeyboardHook() const { return keyboardHook.Get(); }
  // The object's identity: its first interface.
  IUnknown* Identity() { return static_cast<IServiceProvider*>(this); }

  ShellEmbeddingWindow shellEmbedding;
  CHookThunk hookThunk;
  CComPtr<IWebBrowser2> webBrowser;

 protected:
  DWORD adviseCookie = 0;
  CHookHandle keyboardHook;

 private:
  static LRESULT HookHandler(void* object, int code, WPARAM wParam, LPARAM lParam);
  LRESULT KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
  void OfferMessageToControl(MSG* message);
};
