#pragma once
#include <string>

// Takes the first whole line out of bytes read so far, without its end
// ("\n" or "\r\n"); false while no line is complete. For the programs that
// talk to tests in lines.
inline bool TakeLine(std::string& pending, std::string& line) {
  size_t end = pending.find('\n');
  if (end == std::string::npos) return false;
  line = pending.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  pending.erase(0, end + 1);
  return true;
}
