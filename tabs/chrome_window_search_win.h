#pragma once
#include <windows.h>

#include <string>

constexpr wchar_t CHROME_WINDOW_CLASS[] = L"Chrome_WidgetWin_1";
constexpr wchar_t CHROME_WINDOW_CLASS_OLD[] = L"Chrome_WidgetWin_0";
constexpr wchar_t CHROME_CONTENT_CLASS[] = L"Chrome_RenderWidgetHostHWND";

// What one search of Chrome's top-level windows found: the first window whose
// text contains the title, and whether any window examined before it shows
// web content.
struct ChromeWindowSearch {
  HWND found = nullptr;
  bool sawContent = false;
};

// Searches the top-level windows of one class, top of the z-order first. Sets
// found on a match; sets sawContent, never clears it.
void FindChromeWindow(const std::wstring& title, const wchar_t* className, ChromeWindowSearch& search);

// Both Chrome classes, the newer first, sharing one sawContent.
ChromeWindowSearch SearchChromeWindows(const std::wstring& title);

// Whether Chrome has a desktop window showing web content at all.
bool CanAttach();
