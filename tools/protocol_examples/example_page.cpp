#include "example_page.h"

#include <regex>
#include <sstream>
#include <stdexcept>

namespace {

const std::string START_MARKER = "<!-- example: ";
const std::string END_MARKER = "<!-- end example -->";
const std::string TIMES = "\xC3\x97";  // U+00D7, the multiplication sign
constexpr size_t SHORTEST_FOLDED_RUN = 32;

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

Example ParseMarker(const std::string& line, size_t index) {
  std::string inner = line.substr(START_MARKER.size());
  size_t close = inner.rfind("-->");
  if (close == std::string::npos) throw std::runtime_error("line " + std::to_string(index + 1) + ": unclosed marker");
  std::istringstream words(inner.substr(0, close));
  Example example{};
  example.startLine = index;
  words >> example.name;
  std::string word;
  while (words >> word) {
    size_t equals = word.find('=');
    if (equals == std::string::npos) {
      example.options[word] = "";
    } else {
      example.options[word.substr(0, equals)] = word.substr(equals + 1);
    }
  }
  return example;
}

}  // namespace

Page ParsePage(const std::string& text) {
  Page page;
  page.lines = SplitLines(text);
  for (size_t i = 0; i < page.lines.size(); ++i) {
    if (!StartsWith(page.lines[i], START_MARKER)) continue;
    Example example = ParseMarker(page.lines[i], i);
    size_t j = i + 1;
    for (; j < page.lines.size() && page.lines[j] != END_MARKER; ++j) {
      const std::string& line = page.lines[j];
      if (StartsWith(line, START_MARKER)) break;
      if (StartsWith(line, "-> ")) {
        example.steps.push_back({ExampleStep::Frame, line.substr(3), 0});
      } else if (StartsWith(line, "=> ")) {
        example.steps.push_back({ExampleStep::Raw, line.substr(3), 0});
      } else if (line == "-- close") {
        example.steps.push_back({ExampleStep::Close, "", 0});
      } else if (StartsWith(line, "<- ")) {
        if (example.steps.empty()) {
          ++example.documentedStartReplies;
        } else {
          ++example.steps.back().documentedReplies;
        }
      }
    }
    if (j >= page.lines.size() || page.lines[j] != END_MARKER)
      throw std::runtime_error("example " + example.name + " has no end marker");
    if (example.steps.empty() && example.options.count("ready") == 0)
      throw std::runtime_error("example " + example.name + " sends nothing");
    example.endLine = j;
    page.examples.push_back(example);
    i = j;
  }
  return page;
}

std::string RenderPage(const Page& page, const std::map<std::string, std::vector<std::string>>& blocks) {
  std::string out;
  size_t next = 0;
  for (const Example& example : page.examples) {
    auto block = blocks.find(example.name);
    if (block == blocks.end()) continue;
    for (; next <= example.startLine; ++next) out += page.lines[next] + "\n";
    out += "```text\n";
    for (const std::string& line : block->second) out += line + "\n";
    out += "```\n";
    next = example.endLine;
  }
  for (; next < page.lines.size(); ++next) out += page.lines[next] + "\n";
  return out;
}

std::string ExpandRuns(const std::string& text) {
  static const std::regex run("<([0-9]+) " + TIMES + " (.)>");
  std::string out;
  auto begin = std::sregex_iterator(text.begin(), text.end(), run);
  size_t at = 0;
  for (auto match = begin; match != std::sregex_iterator(); ++match) {
    out.append(text, at, match->position() - at);
    out.append(std::stoul((*match)[1].str()), (*match)[2].str()[0]);
    at = match->position() + match->length();
  }
  out.append(text, at, std::string::npos);
  return out;
}

std::string FoldRuns(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] == text[i]) ++j;
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Only printable ASCII: a run inside a UTF-8 sequence is not a character.
    if (j - i >= SHORTEST_FOLDED_RUN && c >= 0x20 && c < 0x7F) {
      out += "<" + std::to_string(j - i) + " " + TIMES + " " + text[i] + ">";
    } else {
      out.append(text, i, j - i);
    }
    i = j;
  }
  return out;
}
