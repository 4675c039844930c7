#include "tabs/chrome_window_search_win.h"

#include <string_view>

namespace {

// Window texts longer than this are cut, so a longer title never matches.
constexpr int WINDOW_TEXT_BUFFER = 512;
constexpr int WINDOW_TEXT_COUNT = 510;

constexpr wchar_t NEVER_FOUND_TITLE[] = L"nomatter_neverfound";

}  // namespace

void FindChromeWindow(const std::wstring& title, const wchar_t* className, ChromeWindowSearch& search) {
  HWND window = nullptr;
  while ((window = ::FindWindowExW(nullptr, window, className, nullptr)) != nullptr) {
    wchar_t text[WINDOW_TEXT_BUFFER] = {};
    int length = ::GetWindowTextW(window, text, WINDOW_TEXT_COUNT);
    if (length > 0 && std::wstring_view(text, static_cast<size_t>(length)).find(title) != std::wstring_view::npos) {
      search.found = window;
      return;
    }
    if (!search.sawContent && ::FindWindowExW(window, nullptr, CHROME_CONTENT_CLASS, nullptr) != nullptr) {
      search.sawContent = true;
    }
  }
}

ChromeWindowSearch SearchChromeWindows(const std::wstring& title) {
  ChromeWindowSearch search;
  FindChromeWindow(title, CHROME_WINDOW_CLASS, search);
  if (search.found == nullptr) FindChromeWindow(title, CHROME_WINDOW_CLASS_OLD, search);
  return search;
}

bool CanAttach() { return SearchChromeWindows(NEVER_FOUND_TITLE).sawContent; }
