// fake_chrome: top-level windows of Chrome's classes for docking tests.
//
//   fake_chrome --window TITLE [OPTION]... [--window TITLE [OPTION]...]...
//
// Options apply to the window named before them:
//   --old             class Chrome_WidgetWin_0 (default Chrome_WidgetWin_1)
//   --content         a Chrome_RenderWidgetHostHWND child, as a window showing a page has
//   --maximized       shown maximised
//   --captionless     a popup window without caption
//   --hidden          never shown
//   --client WxH      size of the client area (default 1000x700)
//   --at X,Y          screen position (default 20,20)
//   --anchor ROW      the anchor colour across the client area at ROW
//   --anchor-color R,G,B   (default 107,144,225)
//
// Prints one line per window, "window INDEX hwnd=0x... class=... client=WxH",
// then "ready". Then reads commands, one a line, on standard input:
//   report              "docked INDEX hwnd=0x... parent=0x... x=.. y=.. width=.. height=.. visible=0|1"
//                       for every window of another process docked into ours
//                       (position in the parent's client area), then "end"; the
//                       windows show their places outlined, for screenshots
//   anchor INDEX ROW    repaint the anchor at ROW (-1: none), answers "ok"
//   title INDEX TEXT    set the window text, answers "ok"
//   quit                answers "bye" and ends; so does the end of input
// A bad command is answered "error ..." and changes nothing.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tools/client/line_buffer.h"

namespace {

constexpr UINT WM_COMMAND_LINE = WM_APP + 1;
constexpr UINT WM_INPUT_ENDED = WM_APP + 2;

struct FakeWindow {
  std::wstring title;
  bool old = false;
  bool content = false;
  bool maximized = false;
  bool captionless = false;
  bool hidden = false;
  int clientWidth = 1000;
  int clientHeight = 700;
  int x = 20;
  int y = 20;
  int anchorRow = -1;
  COLORREF anchorColor = RGB(107, 144, 225);
  HWND hwnd = nullptr;
};

std::vector<std::unique_ptr<FakeWindow>> windows;

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Hex(HWND window) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  return text;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// The rectangle of a docked window in its parent's client area.
RECT DockedRect(HWND parent, HWND child) {
  RECT rect{};
  ::GetWindowRect(child, &rect);
  ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool IsForeign(HWND window) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  return process != ::GetCurrentProcessId();
}

// What another process's docked window paints does not reach the screen
// under Wine: mark its place, so that a screenshot shows where it sits.
void OutlineDockedWindows(HWND parent, HDC dc) {
  HBRUSH hatch = ::CreateHatchBrush(HS_BDIAGONAL, RGB(0, 120, 215));
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!IsForeign(child) || !::IsWindowVisible(child)) continue;
    RECT rect = DockedRect(parent, child);
    ::FillRect(dc, &rect, hatch);
    ::FrameRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::DrawTextW(dc, L"docked window", -1, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  }
  ::DeleteObject(hatch);
}

LRESULT CALLBACK FakeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* fake = reinterpret_cast<FakeWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_PAINT && fake != nullptr) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    RECT client;
    ::GetClientRect(window, &client);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // A strip where Chrome shows its tabs, with the title, above the page.
    RECT strip{client.left, client.top, client.right, fake->anchorRow >= 0 ? fake->anchorRow : 30};
    ::FillRect(dc, &strip, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, fake->title.c_str(), -1, &strip, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    if (fake->anchorRow >= 0) {
      RECT row{client.left, fake->anchorRow, client.right, fake->anchorRow + 1};
      HBRUSH brush = ::CreateSolidBrush(fake->anchorColor);
      ::FillRect(dc, &row, brush);
      ::DeleteObject(brush);
    }
    OutlineDockedWindows(window, dc);
    ::EndPaint(window, &paint);
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClasses() {
  for (const wchar_t* name : {L"Chrome_WidgetWin_1", L"Chrome_WidgetWin_0"}) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = FakeWindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = name;
    ::RegisterClassW(&windowClass);
  }
  WNDCLASSW content{};
  content.lpfnWndProc = ::DefWindowProcW;
  content.hInstance = ::GetModuleHandleW(nullptr);
  content.lpszClassName = L"Chrome_RenderWidgetHostHWND";
  ::RegisterClassW(&content);
}

bool ParsePair(const std::wstring& text, wchar_t separator, int& first, int& second) {
  size_t at = text.find(separator);
  if (at == std::wstring::npos) return false;
  wchar_t* end = nullptr;
  first = static_cast<int>(std::wcstol(text.c_str(), &end, 10));
  if (end != text.c_str() + at) return false;
  second = static_cast<int>(std::wcstol(text.c_str() + at + 1, &end, 10));
  return *end == L'\0' && at + 1 < text.size();
}

bool ParseArguments(int count, wchar_t** arguments) {
  for (int i = 1; i < count; ++i) {
    std::wstring option = arguments[i];
    bool hasValue = i + 1 < count;
    if (option == L"--window" && hasValue) {
      windows.push_back(std::make_unique<FakeWindow>());
      windows.back()->title = arguments[++i];
      continue;
    }
    if (windows.empty()) return false;
    FakeWindow& window = *windows.back();
    if (option == L"--old") {
      window.old = true;
    } else if (option == L"--content") {
      window.content = true;
    } else if (option == L"--maximized") {
      window.maximized = true;
    } else if (option == L"--captionless") {
      window.captionless = true;
    } else if (option == L"--hidden") {
      window.hidden = true;
    } else if (option == L"--client" && hasValue) {
      if (!ParsePair(arguments[++i], L'x', window.clientWidth, window.clientHeight)) return false;
    } else if (option == L"--at" && hasValue) {
      if (!ParsePair(arguments[++i], L',', window.x, window.y)) return false;
    } else if (option == L"--anchor" && hasValue) {
      window.anchorRow = static_cast<int>(std::wcstol(arguments[++i], nullptr, 10));
    } else if (option == L"--anchor-color" && hasValue) {
      int red = 0, green = 0, blue = 0;
      if (std::swscanf(arguments[++i], L"%d,%d,%d", &red, &green, &blue) != 3) return false;
      window.anchorColor = RGB(red, green, blue);
    } else {
      return false;
    }
  }
  return !windows.empty();
}

bool CreateFakeWindow(FakeWindow& fake) {
  DWORD style = fake.captionless ? WS_POPUP : WS_OVERLAPPEDWINDOW;
  RECT frame{0, 0, fake.clientWidth, fake.clientHeight};
  ::AdjustWindowRect(&frame, style, FALSE);
  const wchar_t* className = fake.old ? L"Chrome_WidgetWin_0" : L"Chrome_WidgetWin_1";
  fake.hwnd = ::CreateWindowExW(0, className, fake.title.c_str(), style, fake.x, fake.y, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (fake.hwnd == nullptr) return false;
  ::SetWindowLongPtrW(fake.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&fake));
  if (fake.content) {
    ::CreateWindowExW(0, L"Chrome_RenderWidgetHostHWND", L"", WS_CHILD, 0, 0, 1, 1, fake.hwnd, nullptr,
                      ::GetModuleHandleW(nullptr), nullptr);
  }
  if (!fake.hidden) {
    ::ShowWindow(fake.hwnd, fake.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    ::UpdateWindow(fake.hwnd);
  }
  return true;
}

// Windows of other processes among a window's children: what got docked.
void ReportDocked(size_t index) {
  HWND parent = windows[index]->hwnd;
  ::RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!IsForeign(child)) continue;
    RECT rect = DockedRect(parent, child);
    std::ostringstream line;
    line << "docked " << index << " hwnd=" << Hex(child) << " parent=" << Hex(::GetParent(child))
         << " x=" << rect.left << " y=" << rect.top << " width=" << (rect.right - rect.left)
         << " height=" << (rect.bottom - rect.top) << " visible=" << (::IsWindowVisible(child) ? 1 : 0);
    Say(line.str());
  }
}

bool ParseIndex(std::istringstream& in, size_t& index) {
  long long value = -1;
  if (!(in >> value) || value < 0 || static_cast<size_t>(value) >= windows.size()) return false;
  index = static_cast<size_t>(value);
  return true;
}

// Returns false on "quit".
bool HandleCommand(const std::string& text) {
  std::istringstream in(text);
  std::string command;
  in >> command;
  size_t index = 0;
  if (command == "report") {
    for (size_t i = 0; i < windows.size(); ++i) ReportDocked(i);
    Say("end");
  } else if (command == "anchor") {
    int row = -1;
    if (!ParseIndex(in, index) || !(in >> row)) {
      Say("error usage: anchor INDEX ROW");
      return true;
    }
    windows[index]->anchorRow = row;
    ::RedrawWindow(windows[index]->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Say("ok");
  } else if (command == "title") {
    if (!ParseIndex(in, index)) {
      Say("error usage: title INDEX TEXT");
      return true;
    }
    std::string title;
    std::getline(in >> std::ws, title);
    windows[index]->title = Wide(title);
    ::SetWindowTextW(windows[index]->hwnd, windows[index]->title.c_str());
    ::RedrawWindow(windows[index]->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Say("ok");
  } else if (command == "quit") {
    Say("bye");
    return false;
  } else if (!command.empty()) {
    Say("error unknown command: " + command);
  }
  return true;
}

DWORD WINAPI ReadCommands(void* parameter) {
  DWORD mainThread = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(parameter));
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(input, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    pending.append(buffer, read);
    std::string line;
    while (TakeLine(pending, line)) {
      ::PostThreadMessageW(mainThread, WM_COMMAND_LINE, 0, reinterpret_cast<LPARAM>(new std::string(line)));
    }
  }
  ::PostThreadMessageW(mainThread, WM_INPUT_ENDED, 0, 0);
  return 0;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr || !ParseArguments(count, arguments)) {
    std::fputs("usage: fake_chrome --window TITLE [--old] [--content] [--maximized] [--captionless] [--hidden]\n"
               "       [--client WxH] [--at X,Y] [--anchor ROW] [--anchor-color R,G,B] [--window ...]...\n",
               stderr);
    return 2;
  }
  ::LocalFree(arguments);

  RegisterClasses();
  for (size_t i = 0; i < windows.size(); ++i) {
    FakeWindow& fake = *windows[i];
    if (!CreateFakeWindow(fake)) {
      Say("error cannot create window " + std::to_string(i));
      return 1;
    }
    RECT client{};
    ::GetClientRect(fake.hwnd, &client);
    Say("window " + std::to_string(i) + " hwnd=" + Hex(fake.hwnd) +
        " class=" + (fake.old ? "Chrome_WidgetWin_0" : "Chrome_WidgetWin_1") + " client=" +
        std::to_string(client.right) + "x" + std::to_string(client.bottom));
  }

  MSG message;
  ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists before the reader posts
  HANDLE reader = ::CreateThread(nullptr, 0, ReadCommands,
                                 reinterpret_cast<void*>(static_cast<UINT_PTR>(::GetCurrentThreadId())), 0, nullptr);
  if (reader != nullptr) ::CloseHandle(reader);
  Say("ready");

  bool running = true;
  while (running && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == nullptr && message.message == WM_COMMAND_LINE) {
      std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(message.lParam));
      running = HandleCommand(*line);
    } else if (message.hwnd == nullptr && message.message == WM_INPUT_ENDED) {
      running = false;
    } else {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  for (auto& fake : windows) ::DestroyWindow(fake->hwnd);
  return 0;
}
