#pragma once
#include <map>
#include <string>
#include <vector>

// A page with examples between markers:
//
//   <!-- example: NAME [OPTION]... -->
//   ```text
//   -> {"type":"PING","_callId":1}
//   <- {"_responseId":1,"type":"PONG"}
//   ```
//   <!-- end example -->
//
// Lines "-> TEXT" are frames sent with TEXT as their body, "=> HEX" raw bytes
// sent as they are, "-- close" the end of the channel. Everything else in the
// block is written by the runner from what the host answered.

struct ExampleStep {
  enum Kind { Frame, Raw, Close } kind;
  std::string text;           // the line as written, after its 3-character prefix
  size_t documentedReplies;   // "<- " lines that follow it on the page now
};

struct Example {
  std::string name;
  std::map<std::string, std::string> options;  // "chrome" -> "", "settle" -> "1500"
  std::vector<ExampleStep> steps;
  size_t startLine;  // index of the marker line
  size_t endLine;    // index of the end marker
  size_t documentedStartReplies;
};

struct Page {
  std::vector<std::string> lines;
  std::vector<Example> examples;
};

// Throws std::runtime_error on a marker without its end, or a block without steps.
Page ParsePage(const std::string& text);

// The page with each example's block replaced by `blocks[name]` (lines
// without the fence); examples without a block stay as they are.
std::string RenderPage(const Page& page, const std::map<std::string, std::vector<std::string>>& blocks);

// "<N × c>" in a request stands for N copies of the character c.
std::string ExpandRuns(const std::string& text);
// The reverse for text shown on the page: runs of 32 or more equal
// characters are written "<N × c>".
std::string FoldRuns(const std::string& text);
