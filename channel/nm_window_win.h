#pragma once
#include <windows.h>

// Messages from the reader thread to the window thread. wParam is always the
// CNativeMessagingHelper that the channel belongs to.
inline constexpr UINT WM_NM_RECEIVED = WM_APP + 100;  // lParam: heap ReceivedBody, owned by the receiver
inline constexpr UINT WM_NM_CLOSED = WM_APP + 101;    // the stream has ended
inline constexpr UINT WM_NM_TOO_LONG = WM_APP + 102;  // lParam: length of a frame too long to take
inline constexpr UINT WM_NM_NO_MEMORY = WM_APP + 103; // lParam: length of a frame no memory could hold
inline constexpr UINT WM_NM_POST_REFUSED = WM_APP + 104;  // lParam: heap PostRefusals, owned by the receiver

// The hidden window that receives the reader's messages on the window thread.
// It keeps no pointer to the channel: the channel arrives with each message.
class CNMWindow {
 public:
  CNMWindow() = default;
  ~CNMWindow() { Destroy(); }
  CNMWindow(const CNMWindow&) = delete;
  CNMWindow& operator=(const CNMWindow&) = delete;

  HWND Create();
  void Destroy();

 private:
  HWND hwnd_ = nullptr;
};
