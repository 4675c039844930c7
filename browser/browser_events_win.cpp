#include <exdispid.h>

#include "browser/browser_window_win.h"

namespace {

using K = EventParamKind;
using A = const EventArgument*;
using Row = CSinkEntry<CBrowserWindow>;

// DWebBrowserEvents2's argument layouts, written out by hand in place of
// reading the type library.
constexpr K STRING[] = {K::String};
constexpr K TWO_LONGS[] = {K::Long, K::Long};
constexpr K LONG_BOOL[] = {K::Long, K::Bool};
constexpr K BOOL_ONLY[] = {K::Bool};
constexpr K DISPATCH_URL[] = {K::Dispatch, K::VariantRef};
constexpr K BEFORE_NAVIGATE[] = {K::Dispatch,   K::VariantRef, K::VariantRef, K::VariantRef,
                                 K::VariantRef, K::VariantRef, K::BoolRef};
constexpr K NEW_WINDOW3[] = {K::DispatchRef, K::BoolRef, K::Long, K::String, K::String};
constexpr K NAVIGATE_ERROR[] = {K::Dispatch, K::VariantRef, K::VariantRef, K::VariantRef, K::BoolRef};
constexpr K BOOL_CANCEL[] = {K::Bool, K::BoolRef};

Row Event(DISPID dispatchId, EventParams params, void (*call)(CBrowserWindow&, A)) {
  return Row{1, &DIID_DWebBrowserEvents2, dispatchId, params, call};
}

}  // namespace

// The events the window handles, in the order they are matched, each with
// its arguments and its callback. DocumentComplete is listed a second time;
// the first matching row wins, so it is never used.
const CSinkEntry<CBrowserWindow>* CBrowserWindow::SinkMap() {
  static const Row map[] = {
      Event(DISPID_DOCUMENTCOMPLETE, ParamsOf(DISPATCH_URL),
            [](CBrowserWindow& w, A a) { w.OnDocumentComplete(a[0].dispatch, a[1].variant); }),
      Event(DISPID_STATUSTEXTCHANGE, ParamsOf(STRING), [](CBrowserWindow& w, A a) { w.OnStatusTextChange(a[0].text); }),
      Event(DISPID_PROGRESSCHANGE, ParamsOf(TWO_LONGS),
            [](CBrowserWindow& w, A a) { w.OnProgressChange(a[0].number, a[1].number); }),
      Event(DISPID_COMMANDSTATECHANGE, ParamsOf(LONG_BOOL),
            [](CBrowserWindow& w, A a) { w.OnCommandStateChange(a[0].number, a[1].flag); }),
      Event(DISPID_DOWNLOADBEGIN, NO_PARAMS, [](CBrowserWindow& w, A) { w.OnDownloadBegin(); }),
      Event(DISPID_DOWNLOADCOMPLETE, NO_PARAMS, [](CBrowserWindow& w, A) { w.OnDownloadComplete(); }),
      Event(DISPID_TITLECHANGE, ParamsOf(STRING), [](CBrowserWindow& w, A a) { w.OnTitleChange(a[0].text); }),
      Event(DISPID_PROPERTYCHANGE, ParamsOf(STRING), [](CBrowserWindow& w, A a) { w.OnPropertyChange(a[0].text); }),
      Event(DISPID_BEFORENAVIGATE2, ParamsOf(BEFORE_NAVIGATE),
            [](CBrowserWindow& w, A a) {
              w.OnBeforeNavigate2(a[0].dispatch, a[1].variant, a[2].variant, a[3].variant, a[4].variant,
                                  a[5].variant, a[6].boolRef);
            }),
      Event(DISPID_NAVIGATECOMPLETE2, ParamsOf(DISPATCH_URL),
            [](CBrowserWindow& w, A a) { w.OnNavigateComplete2(a[0].dispatch, a[1].variant); }),
      Event(DISPID_NEWWINDOW3, ParamsOf(NEW_WINDOW3),
            [](CBrowserWindow& w, A a) {
              w.OnNewWindow3(a[0].dispatchRef, a[1].boolRef, static_cast<DWORD>(a[2].number), a[3].text, a[4].text);
            }),
      Event(DISPID_DOCUMENTCOMPLETE, ParamsOf(DISPATCH_URL),
            [](CBrowserWindow& w, A a) { w.OnDocumentComplete(a[0].dispatch, a[1].variant); }),
      Event(DISPID_ONQUIT, NO_PARAMS, [](CBrowserWindow& w, A) { w.OnQuit(); }),
      Event(DISPID_ONVISIBLE, ParamsOf(BOOL_ONLY), [](CBrowserWindow& w, A a) { w.OnVisible(a[0].flag); }),
      Event(DISPID_ONTOOLBAR, ParamsOf(BOOL_ONLY), [](CBrowserWindow& w, A a) { w.OnToolBar(a[0].flag); }),
      Event(DISPID_ONMENUBAR, ParamsOf(BOOL_ONLY), [](CBrowserWindow& w, A a) { w.OnMenuBar(a[0].flag); }),
      Event(DISPID_ONSTATUSBAR, ParamsOf(BOOL_ONLY), [](CBrowserWindow& w, A a) { w.OnStatusBar(a[0].flag); }),
      Event(DISPID_ONFULLSCREEN, ParamsOf(BOOL_ONLY), [](CBrowserWindow& w, A a) { w.OnFullScreen(a[0].flag); }),
      Event(DISPID_ONTHEATERMODE, ParamsOf(BOOL_ONLY), [](CBrowserWindow& w, A a) { w.OnTheaterMode(a[0].flag); }),
      Event(DISPID_NAVIGATEERROR, ParamsOf(NAVIGATE_ERROR),
            [](CBrowserWindow& w, A a) {
              w.OnNavigateError(a[0].dispatch, a[1].variant, a[2].variant, a[3].variant, a[4].boolRef);
            }),
      Event(DISPID_WINDOWCLOSING, ParamsOf(BOOL_CANCEL),
            [](CBrowserWindow& w, A a) { w.OnWindowClosing(a[0].flag, a[1].boolRef); }),
      Row{0, nullptr, 0, NO_PARAMS, nullptr},
  };
  return map;
}
