/*
 * Shared fixtures for the browser window tests: a timed message pump, a parent window, and a
 * CBrowserWindow subclass that logs each callback as a name with its arguments turned into
 * strings. A test makes the browser with NewBrowser, calls Create under a TestParentWindow and
 * drives it. It then pumps until a logged call appears and reads it back with Count or Last.
 * Public fields on the recording window, such as createdResult, cancelNavigation, swallowedKey and
 * newWindowTarget, steer how its overrides answer the control.
 */
#pragma once
#include <windows.h>
#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

#include "atl/com_object.h"
#include "atl/com_variant.h"
#include "atl/ole_initializer_win.h"
#include "browser/browser_window_win.h"

// Runs the thread's messages until `done` holds or `milliseconds` pass.
inline bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 5000) {
  // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap. done is checked
  // before any pumping, so a condition that is already true returns at once.
  DWORD start = ::GetTickCount();
  while (!done()) {
    if (::GetTickCount() - start > milliseconds) return false;
    MSG message;
    // Every queued message is dispatched, then the loop waits up to 10 ms for new input instead of
    // spinning.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

// A top-level window to hold browser windows; destroyed with the object.
class TestParentWindow {
 public:
  // The STATIC window is top-level and has no WS_VISIBLE, so it stays hidden; the tests use only
  // its handle as a parent.
  TestParentWindow() {
    hwnd = ::CreateWindowExW(0, L"STATIC", L"browser test parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640,
                             480, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  }
  ~TestParentWindow() { Destroy(); }
  // Calling this again does nothing because the handle is cleared. Tests call it early to watch
  // the browser tear down when its parent goes.
  void Destroy() {
    if (hwnd != nullptr) ::DestroyWindow(hwnd);
    hwnd = nullptr;
  }
  HWND hwnd = nullptr;
};

// A browser window that records what reaches its callbacks.
class RecordingBrowserWindow : public CBrowserWindow {
 public:
  struct Call {
    std::wstring name;
    std::vector<std::wstring> values;
  };

  // Values are moved into the log, and calls keeps the order in which callbacks arrived.
  void Record(const wchar_t* name, std::vector<std::wstring> values = {}) {
    calls.push_back(Call{name, std::move(values)});
  }
  int Count(const std::wstring& name) const {
    int count = 0;
    for (const Call& call : calls) count += call.name == name ? 1 : 0;
    return count;
  }
  // Searches from the newest entry. The pointer points into calls, so a later Record may
  // reallocate the vector and invalidate it.
  const Call* Last(const std::wstring& name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }

  // Create's result comes from this hook, which lets a test make Create fail at its last step.
  HRESULT OnBrowserCreated() override { return createdResult; }
  // Logs the new width, or null when there is no position, then passes the message to the base so
  // the window still moves.
  LRESULT OnEmbeddingPosChanging(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) override {
    auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
    Record(L"EmbeddingPosChanging", {position != nullptr ? std::to_wstring(position->cx) : L"null"});
    return CBrowserWindow::OnEmbeddingPosChanging(message, wParam, lParam, handled);
  }
  void OnTopNavigateComplete() override { Record(L"TopNavigateComplete"); }
  void OnStatusTextChange(BSTR text) override { Record(L"StatusTextChange", {Text(text)}); }
  void OnProgressChange(long progress, long progressMax) override {
    Record(L"ProgressChange", {std::to_wstring(progress), std::to_wstring(progressMax)});
  }
  void OnCommandStateChange(long command, VARIANT_BOOL enable) override {
    Record(L"CommandStateChange", {std::to_wstring(command), std::to_wstring(enable)});
  }
  void OnDownloadBegin() override { Record(L"DownloadBegin"); }
  void OnDownloadComplete() override { Record(L"DownloadComplete"); }
  void OnTitleChange(BSTR text) override { Record(L"TitleChange", {Text(text)}); }
  void OnPropertyChange(BSTR property) override { Record(L"PropertyChange", {Text(property)}); }
  void OnBeforeNavigate2(IDispatch* disp, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                         VARIANT* headers, VARIANT_BOOL* cancel) override {
    // values holds, in order: the Top tag, url, flags, target frame, post data, headers, and
    // whether a cancel pointer came. Tests index into it by these positions.
    Record(L"BeforeNavigate2", {Top(disp), Text(url), Text(flags), Text(targetFrameName), Text(postData),
                                Text(headers), cancel != nullptr ? L"cancel" : L"no cancel"});
    // With cancelNavigation set, the navigation is cancelled through the out flag.
    if (cancel != nullptr && cancelNavigation) *cancel = VARIANT_TRUE;
  }
  void OnNewWindow2(IDispatch**, VARIANT_BOOL*) override { Record(L"NewWindow2"); }
  void OnNavigateComplete2(IDispatch* disp, VARIANT* url) override {
    Record(L"NavigateComplete2", {Top(disp), Text(url)});
    // The base still runs after logging, so its own handling of the completed navigation is kept.
    CBrowserWindow::OnNavigateComplete2(disp, url);
  }
  void OnNewWindow3(IDispatch** ppDisp, VARIANT_BOOL* cancel, DWORD flags, BSTR urlContext, BSTR url) override {
    Record(L"NewWindow3", {ppDisp != nullptr ? L"ppDisp" : L"no ppDisp", cancel != nullptr ? L"cancel" : L"no cancel",
                           std::to_wstring(flags), Text(urlContext), Text(url)});
    // The out pointer receives a reference of its own, so newWindowTarget is AddRef'd when it is
    // handed over.
    if (ppDisp != nullptr && newWindowTarget != nullptr) {
      *ppDisp = newWindowTarget;
      newWindowTarget->AddRef();
    }
    if (cancel != nullptr && cancelNavigation) *cancel = VARIANT_TRUE;
  }
  void OnDocumentComplete(IDispatch* disp, VARIANT* url) override {
    Record(L"DocumentComplete", {Top(disp), Text(url)});
  }
  void OnQuit() override { Record(L"Quit"); }
  void OnVisible(VARIANT_BOOL value) override { Record(L"Visible", {std::to_wstring(value)}); }
  void OnToolBar(VARIANT_BOOL value) override { Record(L"ToolBar", {std::to_wstring(value)}); }
  void OnMenuBar(VARIANT_BOOL value) override { Record(L"MenuBar", {std::to_wstring(value)}); }
  void OnStatusBar(VARIANT_BOOL value) override { Record(L"StatusBar", {std::to_wstring(value)}); }
  void OnFullScreen(VARIANT_BOOL value) override { Record(L"FullScreen", {std::to_wstring(value)}); }
  void OnTheaterMode(VARIANT_BOOL value) override { Record(L"TheaterMode", {std::to_wstring(value)}); }
  void OnNavigateError(IDispatch* disp, VARIANT* url, VARIANT* frame, VARIANT* statusCode,
                       VARIANT_BOOL* cancel) override {
    Record(L"NavigateError", {Top(disp), Text(url), Text(frame), Text(statusCode),
                              cancel != nullptr ? L"cancel" : L"no cancel"});
  }
  void OnWindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL* cancel) override {
    Record(L"WindowClosing", {std::to_wstring(isChildWindow), cancel != nullptr ? L"cancel" : L"no cancel"});
    // The base handling runs only when useDefaultWindowClosing is set; otherwise the call is only
    // logged.
    if (useDefaultWindowClosing) CBrowserWindow::OnWindowClosing(isChildWindow, cancel);
  }
  // Every key-down offered is logged. The result is true, swallowing the message, only for a
  // key-down whose key equals swallowedKey.
  bool PreTranslateBrowserMessage(MSG* message) override {
    if (message->message == WM_KEYDOWN) keysOffered.push_back(message->wParam);
    return message->message == WM_KEYDOWN && message->wParam == swallowedKey;
  }

  // "top" for the window's own control, "frame" for another object, "null".
  std::wstring Top(IDispatch* disp) const {
    if (disp == nullptr) return L"null";
    // Compared with the window's own webBrowser by COM identity, not by raw pointer.
    return IsSameObject(disp, webBrowser) ? L"top" : L"frame";
  }
  static std::wstring Text(BSTR text) { return text == nullptr ? L"<null>" : std::wstring(text); }
  // A value that VariantString reads as text is returned as is. A VT_I4, held directly or behind a
  // by-reference variant, reads as # and its number, so 5 gives #5. Anything else reads as <vt n>,
  // with 0 when the referenced variant is null.
  static std::wstring Text(VARIANT* value) {
    if (value == nullptr) return L"<absent>";
    if (auto text = VariantString(value)) return *text;
    VARIANT* inner = value->vt == (VT_BYREF | VT_VARIANT) ? value->pvarVal : value;
    if (inner != nullptr && inner->vt == VT_I4) return L"#" + std::to_wstring(inner->lVal);
    return L"<vt " + std::to_wstring(inner != nullptr ? inner->vt : 0) + L">";
  }

  std::vector<Call> calls;
  std::vector<WPARAM> keysOffered;
  HRESULT createdResult = S_OK;
  bool cancelNavigation = false;
  bool useDefaultWindowClosing = false;
  WPARAM swallowedKey = 0;
  // Not owned here; each NewWindow3 that hands it out adds a reference.
  IDispatch* newWindowTarget = nullptr;
};

using TestBrowser = CComObject<RecordingBrowserWindow>;

// A new browser window object holding one reference.
inline CComPtr<IUnknown> NewBrowser(TestBrowser** browser) {
  // The raw pointer written to *browser is usable only while the returned pointer is held.
  TestBrowser::CreateInstance(browser);
  return CComPtr<IUnknown>((*browser)->Identity());
}
