#include "browser/browser_window_win.h"

// The events the window handles, in the order they are matched. DocumentComplete
// is listed a second time; the first matching row wins, so it is never used.
const CSinkEntry<CBrowserWindow>* CBrowserWindow::SinkMap() {
  using A = const EventArgument*;
  const IID* events = &DIID_DWebBrowserEvents2;
  static const CSinkEntry<CBrowserWindow> map[] = {
      {1, events, 259, [](CBrowserWindow& w, A a) { w.OnDocumentComplete(a[0].dispatch, a[1].variant); }},
      {1, events, 102, [](CBrowserWindow& w, A a) { w.OnStatusTextChange(a[0].text); }},
      {1, events, 108, [](CBrowserWindow& w, A a) { w.OnProgressChange(a[0].number, a[1].number); }},
      {1, events, 105, [](CBrowserWindow& w, A a) { w.OnCommandStateChange(a[0].number, a[1].flag); }},
      {1, events, 106, [](CBrowserWindow& w, A) { w.OnDownloadBegin(); }},
      {1, events, 104, [](CBrowserWindow& w, A) { w.OnDownloadComplete(); }},
      {1, events, 113, [](CBrowserWindow& w, A a) { w.OnTitleChange(a[0].text); }},
      {1, events, 112, [](CBrowserWindow& w, A a) { w.OnPropertyChange(a[0].text); }},
      {1, events, 250,
       [](CBrowserWindow& w, A a) {
         w.OnBeforeNavigate2(a[0].dispatch, a[1].variant, a[2].variant, a[3].variant, a[4].variant, a[5].variant,
                             a[6].boolRef);
       }},
      {1, events, 252, [](CBrowserWindow& w, A a) { w.OnNavigateComplete2(a[0].dispatch, a[1].variant); }},
      {1, events, 273,
       [](CBrowserWindow& w, A a) {
         w.OnNewWindow3(a[0].dispatchRef, a[1].boolRef, static_cast<DWORD>(a[2].number), a[3].text, a[4].text);
       }},
      {1, events, 259, [](CBrowserWindow& w, A a) { w.OnDocumentComplete(a[0].dispatch, a[1].variant); }},
      {1, events, 253, [](CBrowserWindow& w, A) { w.OnQuit(); }},
      {1, events, 254, [](CBrowserWindow& w, A a) { w.OnVisible(a[0].flag); }},
      {1, events, 255, [](CBrowserWindow& w, A a) { w.OnToolBar(a[0].flag); }},
      {1, events, 256, [](CBrowserWindow& w, A a) { w.OnMenuBar(a[0].flag); }},
      {1, events, 257, [](CBrowserWindow& w, A a) { w.OnStatusBar(a[0].flag); }},
      {1, events, 258, [](CBrowserWindow& w, A a) { w.OnFullScreen(a[0].flag); }},
      {1, events, 260, [](CBrowserWindow& w, A a) { w.OnTheaterMode(a[0].flag); }},
      {1, events, 271,
       [](CBrowserWindow& w, A a) {
         w.OnNavigateError(a[0].dispatch, a[1].variant, a[2].variant, a[3].variant, a[4].boolRef);
       }},
      {1, events, 263, [](CBrowserWindow& w, A a) { w.OnWindowClosing(a[0].flag, a[1].boolRef); }},
      {0, nullptr, 0, nullptr},
  };
  return map;
}
