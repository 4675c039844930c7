/*
 * Tests the failure texts the host writes: a result code in hex followed by the system's message
 * with its trailing spaces and line breaks trimmed, the wording for each kind of failure, and how
 * refused posts to the window thread are gathered into one report. Bare Win32 errors are raised to
 * their result form before printing, while the message lookup maps such results back to the Win32
 * error.
 */
#include <gtest/gtest.h>

#include "atl/system_error_text.h"
#include "channel/failure_reports.h"

namespace {

// A bare Win32 code such as 5 prints as 0x80070005 and code 0 as 0x80004005; text that is only
// whitespace leaves the code alone, and inner line breaks are kept.
TEST(SystemErrorText, TheResultCodeInHexThenTheSystemsTextWithoutItsLineBreak) {
  struct Case {
    uint32_t code;
    const char* systemText;
    const char* expected;
  } cases[] = {
      {0x80070005u, "Access is denied.\r\n", "0x80070005 Access is denied."},
      {5, "Access is denied.\r\n", "0x80070005 Access is denied."},  // a Win32 error in its result form
      {0x800700E8u, "The pipe is being closed. \r\n\r\n", "0x800700E8 The pipe is being closed."},
      {0x80004005u, "Unspecified error\n", "0x80004005 Unspecified error"},
      {0x80070490u, "", "0x80070490"},  // no text: the code alone
      {0xC0000005u, " \r\n", "0xC0000005"},
      {0, "", "0x80004005"},  // no error recorded reads as a plain failure
      {0x80070002u, "line one\r\nline two\r\n", "0x80070002 line one\r\nline two"},
      {0x8007000Eu, "\xC3\xA9\xE2\x82\xAC.\r\n", "0x8007000E \xC3\xA9\xE2\x82\xAC."},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemErrorText(c.code, c.systemText), c.expected) << c.code;
}

TEST(SystemErrorText, AWin32ErrorWrappedAsAResultIsLookedUpAsTheWin32Error) {
  // Only results carrying a Win32 error give back their low 16 bits, 0x800705B4 giving 0x5B4;
  // other results such as 0x80090001, and bare codes, pass unchanged.
  EXPECT_EQ(SystemMessageId(0x80070005u), 5u);
  EXPECT_EQ(SystemMessageId(0x800705B4u), 0x5B4u);
  EXPECT_EQ(SystemMessageId(5), 5u);
  EXPECT_EQ(SystemMessageId(0x80004005u), 0x80004005u);
  EXPECT_EQ(SystemMessageId(0x80090001u), 0x80090001u);
}

TEST(FailureReports, EachTextNamesTheStepAndTheError) {
  const std::string error = "0x80070005 Access is denied.";
  EXPECT_EQ(UpgradeFailureText("writing the manifest", error),
            "Upgrade failed writing the manifest: 0x80070005 Access is denied.");
  EXPECT_EQ(StartupRepairFailureText("writing the executable", error),
            "Start-up repair failed writing the executable: 0x80070005 Access is denied.");
  EXPECT_EQ(StartupFailureText("starting the reader thread", error),
            "Start-up failed starting the reader thread: 0x80070005 Access is denied.; the host ends");
  // The count reads retry for 1 and retries for 250.
  EXPECT_EQ(PostRefusedText("0x80070718 Not enough quota.", 1),
            "Posting to the window thread was refused: 0x80070718 Not enough quota.; it went through after 1 retry");
  EXPECT_EQ(PostRefusedText("0x80070718 Not enough quota.", 250),
            "Posting to the window thread was refused: 0x80070718 Not enough quota.; it went through after 250 "
            "retries");
}

// A full queue refuses every retry for a while: told once, when the post
// goes through, with the first refusal's error and the count.
TEST(PostRefusalTracker, ARunOfRefusalsIsToldOnceWhenThePostGoesThrough) {
  PostRefusalTracker tracker;
  EXPECT_FALSE(tracker.OnPosted().has_value()) << "a post that went through at once";
  // The first error of a run is kept though a different one comes between, and every refusal
  // counts as one retry.
  tracker.OnRefused(1816);
  tracker.OnRefused(8);
  tracker.OnRefused(1816);
  std::optional<PostRefusals> run = tracker.OnPosted();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->firstError, 1816u);
  EXPECT_EQ(run->retries, 3u);
  // Reporting clears the run, so the next refusal starts a new one.
  EXPECT_FALSE(tracker.OnPosted().has_value()) << "told once";
  tracker.OnRefused(8);
  run = tracker.OnPosted();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->firstError, 8u) << "a new run starts afresh";
  EXPECT_EQ(run->retries, 1u);
}

}  // namespace
