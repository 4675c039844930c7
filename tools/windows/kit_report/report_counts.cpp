#include "report_counts.h"

#include <cstdlib>

namespace {

// The number in ` NAME="N"` within `element`; nullopt when absent.
std::optional<long> Attribute(const std::string& element, const std::string& name) {
  const std::string key = " " + name + "=\"";
  size_t at = element.find(key);
  if (at == std::string::npos) return std::nullopt;
  const char* start = element.c_str() + at + key.size();
  char* end = nullptr;
  long value = std::strtol(start, &end, 10);
  if (end == start || *end != '"' || value < 0) return std::nullopt;
  return value;
}

long Occurrences(const std::string& text, const std::string& what) {
  long count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

}  // namespace

std::optional<ReportCounts> CountReport(const std::string& xml) {
  size_t start = xml.find("<testsuites ");
  if (start == std::string::npos) return std::nullopt;
  size_t end = xml.find('>', start);
  // A report cut short has no closing element.
  if (end == std::string::npos || xml.find("</testsuites>", end) == std::string::npos) return std::nullopt;
  const std::string element = xml.substr(start, end - start);
  std::optional<long> tests = Attribute(element, "tests"), failures = Attribute(element, "failures"),
                      errors = Attribute(element, "errors"), disabled = Attribute(element, "disabled");
  if (!tests || !failures || !errors || !disabled) return std::nullopt;
  ReportCounts counts;
  counts.tests = *tests;
  counts.failed = *failures + *errors;
  counts.disabled = *disabled;
  counts.skipped = Occurrences(xml, "<skipped");
  return counts;
}
