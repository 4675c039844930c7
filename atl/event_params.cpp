/*
 * Records the parameter kinds of the web browser control's events and looks them up by dispatch
 * id. Events with the same signature share one static kind array. Event takes the array's length
 * from its template parameter N, so no count is written by hand. The lookup scans the table and
 * returns a pointer into it that stays valid for the life of the program.
 */
#include "atl/event_params.h"

#include <iterator>

namespace {

using K = EventParamKind;

constexpr K STRING[] = {K::String};
constexpr K TWO_LONGS[] = {K::Long, K::Long};
constexpr K LONG_BOOL[] = {K::Long, K::Bool};
constexpr K BOOL_ONLY[] = {K::Bool};
constexpr K DISPATCH_URL[] = {K::Dispatch, K::VariantRef};
// Kinds are in declaration order, the order UnpackEventArguments reads them in; the last, a
// BoolRef, is written back by the receiver.
constexpr K BEFORE_NAVIGATE[] = {K::Dispatch,   K::VariantRef, K::VariantRef, K::VariantRef,
                                 K::VariantRef, K::VariantRef, K::BoolRef};
constexpr K NEW_WINDOW2[] = {K::DispatchRef, K::BoolRef};
constexpr K NEW_WINDOW3[] = {K::DispatchRef, K::BoolRef, K::Long, K::String, K::String};
constexpr K NAVIGATE_ERROR[] = {K::Dispatch, K::VariantRef, K::VariantRef, K::VariantRef, K::BoolRef};
constexpr K BOOL_CANCEL[] = {K::Bool, K::BoolRef};
constexpr K SET_SIZE[] = {K::Long};

template <std::size_t N>
constexpr EventParams Event(int id, const K (&kinds)[N]) {
  return EventParams{id, N, kinds};
}
// Events without arguments have a null kinds pointer, which is never read because their count is
// 0.
constexpr EventParams NoArguments(int id) { return EventParams{id, 0, nullptr}; }

// Dispatch ids must be unique, because the lookup returns the first match and a later duplicate
// row would never be found.
constexpr EventParams WEB_BROWSER_EVENTS[] = {
    Event(102, STRING),           // StatusTextChange
    NoArguments(104),             // DownloadComplete
    Event(105, LONG_BOOL),        // CommandStateChange
    NoArguments(106),             // DownloadBegin
    Event(108, TWO_LONGS),        // ProgressChange
    Event(112, STRING),           // PropertyChange
    Event(113, STRING),           // TitleChange
    Event(250, BEFORE_NAVIGATE),  // BeforeNavigate2
    Event(251, NEW_WINDOW2),      // NewWindow2
    Event(252, DISPATCH_URL),     // NavigateComplete2
    NoArguments(253),             // OnQuit
    Event(254, BOOL_ONLY),        // OnVisible
    Event(255, BOOL_ONLY),        // OnToolBar
    Event(256, BOOL_ONLY),        // OnMenuBar
    Event(257, BOOL_ONLY),        // OnStatusBar
    Event(258, BOOL_ONLY),        // OnFullScreen
    Event(259, DISPATCH_URL),     // DocumentComplete
    Event(260, BOOL_ONLY),        // OnTheaterMode
    Event(262, BOOL_ONLY),        // WindowSetResizable
    Event(263, BOOL_CANCEL),      // WindowClosing
    Event(264, SET_SIZE),         // WindowSetLeft
    Event(265, SET_SIZE),         // WindowSetTop
    Event(266, SET_SIZE),         // WindowSetWidth
    Event(267, SET_SIZE),         // WindowSetHeight
    Event(270, BOOL_CANCEL),      // FileDownload
    Event(271, NAVIGATE_ERROR),   // NavigateError
    Event(273, NEW_WINDOW3),      // NewWindow3
};

}  // namespace

// A linear scan over 27 rows; an id that is not listed, such as 261 or 272, gives null.
const EventParams* FindWebBrowserEventParams(int dispatchId) {
  for (const EventParams& event : WEB_BROWSER_EVENTS) {
    if (event.dispatchId == dispatchId) return &event;
  }
  return nullptr;
}
