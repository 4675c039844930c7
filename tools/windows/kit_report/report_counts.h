#pragma once
#include <optional>
#include <string>

// The outcome of one GoogleTest XML report, counted as scripts/test counts
// it: a test passed unless it failed, erred, was disabled or skipped itself.
struct ReportCounts {
  long tests = 0;
  long failed = 0;  // failures and errors
  long disabled = 0;
  long skipped = 0;
  long Passed() const { return tests - failed - disabled - skipped; }
};

// Reads the counts of the report's <testsuites> element and its <skipped>
// elements; nullopt when the text is no such report (cut short, empty).
std::optional<ReportCounts> CountReport(const std::string& xml);
