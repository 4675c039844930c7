// The browser window's table of DWebBrowserEvents2 events: each row's
// argument layout is the one the interface declares, and it fits the sink.
#include <gtest/gtest.h>

#include <exdispid.h>

#include "browser/browser_window_win.h"

namespace {

const CSinkEntry<CBrowserWindow>* RowFor(DISPID dispatchId) {
  for (const CSinkEntry<CBrowserWindow>* row = CBrowserWindow::SinkMap(); row->iid != nullptr; ++row) {
    if (row->dispatchId == dispatchId) return row;
  }
  return nullptr;
}

TEST(BrowserEvents, EachRowDeclaresTheInterfacesArguments) {
  int rows = 0;
  for (const CSinkEntry<CBrowserWindow>* row = CBrowserWindow::SinkMap(); row->iid != nullptr; ++row, ++rows) {
    EXPECT_TRUE(::IsEqualIID(*row->iid, DIID_DWebBrowserEvents2)) << row->dispatchId;
    EXPECT_LE(row->params.count, MAX_EVENT_ARGUMENTS) << row->dispatchId;
    EXPECT_NE(row->call, nullptr) << row->dispatchId;
  }
  EXPECT_EQ(rows, 21);

  const CSinkEntry<CBrowserWindow>* before = RowFor(DISPID_BEFORENAVIGATE2);
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(before->params.count, 7u);
  EXPECT_EQ(before->params.kinds[0], EventParamKind::Dispatch);
  EXPECT_EQ(before->params.kinds[6], EventParamKind::BoolRef);
  const CSinkEntry<CBrowserWindow>* newWindow = RowFor(DISPID_NEWWINDOW3);
  ASSERT_NE(newWindow, nullptr);
  ASSERT_EQ(newWindow->params.count, 5u);
  EXPECT_EQ(newWindow->params.kinds[0], EventParamKind::DispatchRef);
  EXPECT_EQ(RowFor(DISPID_DOWNLOADBEGIN)->params.count, 0u);
  // The first row matching an event receives it: DocumentComplete's is the first of all.
  EXPECT_EQ(RowFor(DISPID_DOCUMENTCOMPLETE), CBrowserWindow::SinkMap());
  EXPECT_EQ(RowFor(DISPID_NEWWINDOW2), nullptr);  // acknowledged, not handled
}

}  // namespace
