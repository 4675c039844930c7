// The system's error texts and the window thread's side of the reports.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "atl/system_error_text_win.h"
#include "channel/failure_reports.h"
#include "channel/native_messaging_helper.h"
#include "channel/nm_window_win.h"
#include "tests/recording_frame_writer.h"

namespace {

TEST(DescribeSystemError, TheCodeInHexThenTheSystemsTextOnOneLine) {
  std::string denied = DescribeSystemError(ERROR_ACCESS_DENIED);
  ASSERT_GT(denied.size(), 11u) << denied;
  EXPECT_EQ(denied.substr(0, 11), "0x80070005 ");
  EXPECT_EQ(denied.find_first_of("\r\n"), std::string::npos) << denied;
  EXPECT_NE(denied.back(), ' ');
  EXPECT_EQ(DescribeSystemError(0x80070005u), denied) << "the result form of the same error";
  EXPECT_NE(DescribeSystemError(ERROR_FILE_NOT_FOUND), denied);
  EXPECT_EQ(DescribeSystemError(0xE0001234u), "0xE0001234") << "a code the system has no text for";
  ::SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DescribeLastError(), DescribeSystemError(ERROR_FILE_NOT_FOUND));
}

// The reader's notice of a run of refused posts becomes one report on the
// window thread, with the switch only.
TEST(PostRefusalNotice, BecomesOneReportOnTheWindowThread) {
  for (bool enabled : {false, true}) {
    RecordingWriter out;
    CNativeMessagingHelper receiver(out);
    if (enabled) receiver.EnableFailureReports();
    CNMWindow window;
    HWND hwnd = window.Create();
    ASSERT_NE(hwnd, nullptr);
    auto* notice = new PostRefusals{ERROR_NOT_ENOUGH_QUOTA, 42};
    ASSERT_TRUE(::PostMessageW(hwnd, WM_NM_POST_REFUSED, reinterpret_cast<WPARAM>(&receiver),
                               reinterpret_cast<LPARAM>(notice)));
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    if (!enabled) {
      EXPECT_TRUE(out.frames.empty());
      continue;
    }
    ASSERT_EQ(out.frames.size(), 1u);
    Json::Value report = out.Parsed(0);
    EXPECT_EQ(report["type"], "DEBUG_LOG");
    EXPECT_EQ(report["text"], PostRefusedText(DescribeSystemError(ERROR_NOT_ENOUGH_QUOTA), 42));
  }
}

}  // namespace
