// vantolo-examples: runs the request/reply examples of a page against the
// real host and writes what the host answered into the page, or checks that
// the page still shows it.
//
//   vantolo-examples (--write | --check) --page FILE [--only NAME]... [--xml FILE]
//                    [--log FILE] [--fake-chrome COMMAND...] -- HOST-COMMAND [ARGS...]
//
// Each example gets a fresh host. After every request the runner sends a PING
// of its own and takes the frames that arrive before its PONG (the PONG is not
// shown); a request that the page documents with more replies than that waits
// for them (frames from the host's message loop), then for a quiet spell.
// Options of an example's marker:
//   ready       show the host's first frame
//   raw         show each frame as it is on the wire: length bytes and body
//   chrome      a fake Chrome window titled "Example Tab - Google Chrome" that
//               shows a page is open during the example
//   settle=MS   the quiet spell after each request when writing (default 250);
//               a check waits for the replies the page shows instead
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "example_page.h"
#include "host_process.h"
#include "json_text.h"

namespace {

using std::chrono::milliseconds;

const milliseconds START_TIMEOUT(30000);
const milliseconds REPLY_TIMEOUT(30000);
const char CHROME_TITLE[] = "Example Tab - Google Chrome";

struct Settings {
  bool check = false;
  std::string page;
  std::vector<std::string> only;  // names of the examples to run; empty: all
  std::string xml;
  std::string log;
  std::vector<std::string> fakeChrome;
  std::vector<std::string> host;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, out.empty() ? "%02x" : " %02x", c);
    out += pair;
  }
  return out;
}

std::string FromHex(const std::string& hex) {
  std::string digits, out;
  for (char c : hex)
    if (c != ' ') digits += c;
  if (digits.size() % 2 != 0) throw std::runtime_error("odd number of hex digits: " + hex);
  for (size_t i = 0; i < digits.size(); i += 2) out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return out;
}

// One received frame as the page shows it.
void ShowFrame(const std::string& body, bool raw, std::vector<std::string>& block) {
  if (raw) {
    unsigned char length[4] = {static_cast<unsigned char>(body.size()), static_cast<unsigned char>(body.size() >> 8),
                               static_cast<unsigned char>(body.size() >> 16),
                               static_cast<unsigned char>(body.size() >> 24)};
    block.push_back("<- length " + Hex(std::string(reinterpret_cast<char*>(length), 4)) + ", then " +
                    std::to_string(body.size()) + " bytes:");
    std::istringstream lines(body);
    std::string line;
    while (std::getline(lines, line)) block.push_back(line);
    return;
  }
  Json::Value value;
  block.push_back("<- " + FoldRuns(ParseJsonText(body, value) ? CompactJson(value, true) : body + "   (not JSON)"));
}

class ExampleRun {
 public:
  ExampleRun(const Settings& settings, const Example& example) : settings_(settings), example_(example) {
    raw_ = example.options.count("raw") != 0;
    auto settle = example.options.find("settle");
    if (settle != example.options.end() && !settings.check) settle_ = milliseconds(std::stoi(settle->second));
  }

  std::vector<std::string> Run() {
    if (example_.options.count("chrome")) StartFakeChrome();
    std::map<std::string, std::string> none;
    host_ = std::make_unique<HostProcess>(settings_.host, none, settings_.log);
    std::string first;
    if (host_->ReadFrame(first, START_TIMEOUT) != HostProcess::ReadStatus::Frame)
      throw std::runtime_error("the host sent nothing within 30 s");
    if (example_.options.count("ready")) {
      block_.push_back("-- the host starts");
      ShowFrame(first, raw_, block_);
    }
    for (size_t i = 0; i < example_.steps.size() && !ended_; ++i) RunStep(example_.steps[i], i);
    if (!ended_) Close(false);
    StopFakeChrome();
    return block_;
  }

 private:
  void RunStep(const ExampleStep& step, size_t index) {
    if (step.kind == ExampleStep::Close) {
      Close(true);
      return;
    }
    bool sent;
    if (step.kind == ExampleStep::Raw) {
      block_.push_back("=> " + step.text);
      sent = host_->SendRaw(FromHex(step.text));
    } else {
      block_.push_back("-> " + step.text);
      sent = host_->Send(ExpandRuns(step.text));
    }
    size_t shown = block_.size();
    std::string syncId = "example-sync-" + std::to_string(index);
    sent = sent && host_->Send(R"({"type":"PING","_callId":")" + syncId + R"("})");
    size_t replies = 0;
    bool synced = false;
    auto deadline = std::chrono::steady_clock::now() + REPLY_TIMEOUT;
    // Until the PING's PONG, and until the documented replies are in.
    while (sent && (!synced || replies < step.documentedReplies) && std::chrono::steady_clock::now() < deadline) {
      std::string body;
      auto status = host_->ReadFrame(body, milliseconds(500));
      if (status == HostProcess::ReadStatus::Closed) return Ended();
      if (status != HostProcess::ReadStatus::Frame) continue;
      if (IsSyncPong(body, syncId)) {
        synced = true;
        continue;
      }
      ShowFrame(body, raw_, block_);
      ++replies;
    }
    if (!sent) return Ended();
    if (!synced) throw std::runtime_error("no answer to the runner's PING after " + step.text.substr(0, 80));
    // Anything more that the host sends on its own shortly after.
    std::string body;
    HostProcess::ReadStatus status;
    while ((status = host_->ReadFrame(body, settle_)) == HostProcess::ReadStatus::Frame) ShowFrame(body, raw_, block_);
    if (status == HostProcess::ReadStatus::Closed) return Ended();
    if (block_.size() == shown) block_.push_back("   (nothing)");
  }

  static bool IsSyncPong(const std::string& body, const std::string& syncId) {
    Json::Value value;
    return ParseJsonText(body, value) && value.isObject() && value["type"] == "PONG" && value["_responseId"] == syncId;
  }

  // The host closed the channel itself: what it ended with.
  void Ended() {
    ended_ = true;
    std::optional<int> code = host_->Wait(milliseconds(30000));
    block_.push_back(code ? "-- the host ends with exit code " + std::to_string(*code) : "-- the host does not end");
  }

  void Close(bool shown) {
    if (shown) block_.push_back("-- close");
    host_->CloseInput();
    std::string body;
    while (host_->ReadFrame(body, REPLY_TIMEOUT) == HostProcess::ReadStatus::Frame) {
      if (shown) ShowFrame(body, raw_, block_);
    }
    std::optional<int> code = host_->Wait(milliseconds(30000));
    if (shown) block_.push_back(code ? "-- the host ends with exit code " + std::to_string(*code) : "-- the host does not end");
    if (!code) host_->Kill();
    ended_ = true;
  }

  void StartFakeChrome() {
    if (settings_.fakeChrome.empty()) throw std::runtime_error("example " + example_.name + " needs --fake-chrome");
    std::vector<std::string> argv = settings_.fakeChrome;
    argv.insert(argv.end(), {"--window", CHROME_TITLE, "--content"});
    chrome_ = std::make_unique<HostProcess>(argv, std::map<std::string, std::string>{}, settings_.log);
    std::string line;
    while (chrome_->ReadLine(line, START_TIMEOUT) == HostProcess::ReadStatus::Frame)
      if (line == "ready") return;
    throw std::runtime_error("the fake Chrome did not start");
  }

  void StopFakeChrome() {
    if (!chrome_) return;
    chrome_->SendRaw("quit\n");
    chrome_->CloseInput();
    if (!chrome_->Wait(milliseconds(10000))) chrome_->Kill();
    chrome_.reset();
  }

  const Settings& settings_;
  const Example& example_;
  bool raw_ = false;
  milliseconds settle_{250};
  std::unique_ptr<HostProcess> host_;
  std::unique_ptr<HostProcess> chrome_;
  std::vector<std::string> block_;
  bool ended_ = false;
};

// The lines of the example's block on the page now, without the fence.
std::vector<std::string> BlockOnPage(const Page& page, const Example& example) {
  std::vector<std::string> lines;
  for (size_t i = example.startLine + 1; i < example.endLine; ++i)
    if (page.lines[i].rfind("```", 0) != 0) lines.push_back(page.lines[i]);
  return lines;
}

std::string Difference(const std::vector<std::string>& page, const std::vector<std::string>& host) {
  std::string text;
  size_t n = std::max(page.size(), host.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string* a = i < page.size() ? &page[i] : nullptr;
    const std::string* b = i < host.size() ? &host[i] : nullptr;
    if (a && b && *a == *b) continue;
    if (a) text += "  page: " + *a + "\n";
    if (b) text += "  host: " + *b + "\n";
  }
  return text;
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "&#10;"; break;
      default: out += c;
    }
  }
  return out;
}

void WriteXml(const std::string& path, const std::vector<std::pair<std::string, std::string>>& results) {
  size_t failures = 0;
  for (const auto& result : results) failures += result.second.empty() ? 0 : 1;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites tests=\"" + std::to_string(results.size()) + "\" failures=\"" + std::to_string(failures) +
         "\" disabled=\"0\" errors=\"0\" name=\"AllTests\">\n";
  xml += "  <testsuite name=\"ProtocolExamples\" tests=\"" + std::to_string(results.size()) + "\" failures=\"" +
         std::to_string(failures) + "\" disabled=\"0\" errors=\"0\">\n";
  for (const auto& [name, failure] : results) {
    xml += "    <testcase name=\"" + XmlEscape(name) + "\" status=\"run\" classname=\"ProtocolExamples\"";
    if (failure.empty()) {
      xml += " />\n";
    } else {
      xml += ">\n      <failure message=\"" + XmlEscape(failure) + "\" type=\"\"></failure>\n    </testcase>\n";
    }
  }
  xml += "  </testsuite>\n</testsuites>\n";
  WriteFile(path, xml);
}

Settings ParseArguments(int argc, char** argv) {
  Settings settings;
  bool modeGiven = false;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") break;
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
      return argv[++i];
    };
    if (a == "--check" || a == "--write") {
      settings.check = a == "--check";
      modeGiven = true;
    } else if (a == "--page") {
      settings.page = value();
    } else if (a == "--only") {
      settings.only.push_back(value());
    } else if (a == "--xml") {
      settings.xml = value();
    } else if (a == "--log") {
      settings.log = value();
    } else if (a == "--fake-chrome") {
      // Everything up to the next option is the fake Chrome's command.
      while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) settings.fakeChrome.push_back(argv[++i]);
    } else {
      throw std::runtime_error("unknown argument " + a);
    }
  }
  for (++i; i < argc; ++i) settings.host.push_back(argv[i]);
  if (!modeGiven || settings.page.empty() || settings.host.empty())
    throw std::runtime_error(
        "usage: vantolo-examples (--write|--check) --page FILE [--only NAME]... [--xml FILE] [--log FILE] [--fake-chrome CMD...] -- "
        "HOST-COMMAND...");
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Settings settings = ParseArguments(argc, argv);
    Page page = ParsePage(ReadFile(settings.page));
    std::map<std::string, std::vector<std::string>> blocks;
    std::vector<std::pair<std::string, std::string>> results;
    for (const Example& example : page.examples) {
      if (!settings.only.empty() && std::find(settings.only.begin(), settings.only.end(), example.name) == settings.only.end())
        continue;
      std::string failure;
      std::vector<std::string> block;
      auto started = std::chrono::steady_clock::now();
      try {
        block = ExampleRun(settings, example).Run();
      } catch (const std::exception& error) {
        failure = error.what();
      }
      if (failure.empty() && settings.check) {
        std::string difference = Difference(BlockOnPage(page, example), block);
        if (!difference.empty()) failure = "the page differs from what the host answers:\n" + difference;
      }
      if (failure.empty()) blocks[example.name] = block;
      std::printf("%s %s (%.1f s)\n", failure.empty() ? "ok    " : "FAILED", example.name.c_str(), std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      if (!failure.empty()) std::printf("%s\n", failure.c_str());
      std::fflush(stdout);
      results.emplace_back(example.name, failure);
    }
    if (!settings.xml.empty()) WriteXml(settings.xml, results);
    if (!settings.check) WriteFile(settings.page, RenderPage(page, blocks));
    for (const auto& result : results)
      if (!result.second.empty()) return 1;
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantolo-examples: %s\n", error.what());
    return 2;
  }
}
