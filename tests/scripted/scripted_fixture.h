#pragma once
#include <gtest/gtest.h>

#include "tests/windows/browser_test_support.h"
#include "tools/windows/scripted_browser/scripted_browser.h"

// A created browser window whose control is the scripted one.
class ScriptedBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RECT rect = {0, 0, 400, 300};
    ASSERT_EQ(browser->Create(parent.hwnd, &rect, 1), S_OK);
    scripted = QueryAs<IScriptedBrowser>(browser->webBrowser.Get());
    ASSERT_TRUE(scripted) << "the scripted control is not registered in this prefix";
  }

  ScriptedEventOutcome Raise(DISPID id, const wchar_t* text = L"", long number = 0, VARIANT_BOOL flag = VARIANT_FALSE,
                             bool fromFrame = false) {
    ScriptedEventOutcome outcome = {E_UNEXPECTED, VARIANT_FALSE, nullptr};
    EXPECT_EQ(scripted->RaiseEvent(id, text, number, flag, fromFrame ? TRUE : FALSE, &outcome), S_OK);
    return outcome;
  }
  ScriptedBrowserState State() {
    ScriptedBrowserState state = {};
    scripted->GetState(&state);
    return state;
  }
  // Navigates and runs messages until the page's DocumentComplete arrived.
  void NavigateAndWait(const wchar_t* url) {
    size_t before = browser->calls.size();
    ASSERT_TRUE(SUCCEEDED(browser->Navigate(url)));
    ASSERT_TRUE(PumpUntil([&] {
      for (size_t i = before; i < browser->calls.size(); ++i)
        if (browser->calls[i].name == L"DownloadComplete") return true;
      return false;
    }));
  }

  COleInitializer ole;
  TestParentWindow parent;
  TestBrowser* browser = nullptr;
  CComPtr<IUnknown> hold = NewBrowser(&browser);
  CComPtr<IScriptedBrowser> scripted;
};
