// vantolo-soak: one host under Wine for a long time, driven by a seeded random
// walk over the tab road against the fake Chrome, with the host's counters
// sampled as it goes. A benchmark: it prints figures and fails only when the
// host stops answering or does not exit cleanly.
//
//   vantolo-soak [--minutes M] [--seed N] [--sample-seconds N] [--windows N] [--max-tabs N]
//                --wine PATH --host EXE --fake-chrome EXE --counters EXE
//
// Every message of the walk is followed by a PING whose PONG must come back;
// the counters come from /proc (resident memory of the host) and from the
// Windows helper process_counters.exe run in the same prefix.
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_process.h"
#include "json_text.h"
#include "process_memory.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bounds each wait for a reply: the fake Chrome's "ready", the host's READY, each reply read and
// the counters helper's line.
constexpr milliseconds REPLY_TIMEOUT(30000);
constexpr double WARM_UP_SHARE = 0.2;  // of the run, before growth is counted

// Filled by main; Walk keeps only a reference to it.
struct Settings {
  double minutes = 10;
  unsigned seed = 1;
  int sampleSeconds = 5;
  int windows = 3;
  int maxTabs = 20;
  std::string wine, host, fakeChrome, counters;
};

struct Sample {
  double seconds = 0;
  long long messages = 0;
  long long tabsCreated = 0;
  // -1: not available.
  std::map<std::string, double> counters;
};

// Index i names window i of the fake Chrome; Attach sends the matching "Soak i" prefix as the tab
// title.
std::string WindowTitle(int index) { return "Soak " + std::to_string(index) + " - Google Chrome"; }

class FakeChromeProcess {
 public:
  FakeChromeProcess(const Settings& settings) {
    std::vector<std::string> argv = {settings.wine, settings.fakeChrome};
    for (int i = 0; i < settings.windows; ++i) {
      // Each window is 800x600 and cascaded 150 px right and 60 px down per index, e.g. window 0
      // at 20,20 and window 2 at 320,140.
      argv.insert(argv.end(), {"--window", WindowTitle(i), "--content", "--client", "800x600", "--anchor", "40",
                               "--at", std::to_string(20 + 150 * i) + "," + std::to_string(20 + 60 * i)});
    }
    process_ = std::make_unique<HostProcess>(argv);
    std::string line;
    // Lines before "ready" are skipped; each read may take up to REPLY_TIMEOUT, and a time-out or
    // closed output throws.
    while (line != "ready") {
      if (process_->ReadLine(line, REPLY_TIMEOUT) != HostProcess::ReadStatus::Frame)
        throw std::runtime_error("the fake Chrome did not start");
    }
  }
  ~FakeChromeProcess() {
    // Asks the fake Chrome to quit, and kills it if it has not exited within 20 s.
    process_->SendRaw("quit\n");
    if (!process_->Wait(milliseconds(20000))) process_->Kill();
  }

 private:
  std::unique_ptr<HostProcess> process_;
};

class Walk {
 public:
  // All random choices come from this one generator, but the walk's branches depend on the host's
  // replies (tab count, successes), so the same seed repeats a run only if the host answers the
  // same way.
  explicit Walk(const Settings& settings) : settings_(settings), random_(settings.seed) {}

  int Run() {
    chrome_ = std::make_unique<FakeChromeProcess>(settings_);
    host_ = std::make_unique<HostProcess>(std::vector<std::string>{settings_.wine, settings_.host});
    std::string first;
    // The first frame must be READY; anything else, or none within the time-out, ends the run
    // through the exception.
    if (host_->ReadFrame(first, REPLY_TIMEOUT) != HostProcess::ReadStatus::Frame || JsonOrNull(first)["type"] != "READY")
      throw std::runtime_error("the host did not send READY");
    // Resident memory is read for this PID, so when it is Wine's loader, the rss column measures
    // that process.
    if (!IsWindowsProcessOf(host_->Pid(), "vantolohelper.exe"))
      std::printf("note: PID %d is not the host itself; resident memory is Wine's loader\n", host_->Pid());
    SendOptions();

    auto begin = Clock::now();
    auto end = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings_.minutes * 60));
    // Starting at begin gives a sample at about 0 s; samples are only taken between steps, so a
    // slow step delays them.
    auto nextSample = begin;
    PrintSampleHeader();
    while (Clock::now() < end) {
      if (Clock::now() >= nextSample) {
        samples_.push_back(TakeSample(std::chrono::duration<double>(Clock::now() - begin).count()));
        PrintSample(samples_.back());
        // Adding to the schedule rather than to now lets a late run catch up with back-to-back
        // samples.
        nextSample += std::chrono::seconds(settings_.sampleSeconds);
      }
      Step();
    }
    samples_.push_back(TakeSample(std::chrono::duration<double>(Clock::now() - begin).count()));
    PrintSample(samples_.back());

    // Closing the host's input lets it finish; frames it still sends are drained and counted
    // before waiting for its exit.
    host_->CloseInput();
    std::string rest;
    while (host_->ReadFrame(rest, milliseconds(20000)) == HostProcess::ReadStatus::Frame) Count(JsonOrNull(rest));
    std::optional<int> exitCode = host_->Wait(milliseconds(30000));
    if (!exitCode) host_->Kill();
    // The fake Chrome is stopped only after the host has exited or been killed.
    chrome_.reset();
    PrintSummary(exitCode);
    // A nonzero result means at least one PING went unanswered, or the host was killed or exited
    // with a nonzero code.
    return pingsMissed_ == 0 && exitCode && *exitCode == 0 ? 0 : 1;
  }

 private:
  // Uniform in 0..count-1; count must be at least 1.
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

  Json::Value Message(const char* type) {
    Json::Value message(Json::objectValue);
    message["type"] = type;
    return message;
  }

  // Needs tabs_ non-empty; Step only reaches tab messages after creating a tab when there is none.
  Json::Value TabMessage(const char* type) {
    Json::Value message = Message(type);
    message["hostWindowId"] = tabs_[Pick(static_cast<int>(tabs_.size()))];
    return message;
  }

  void Send(Json::Value message) {
    // Numbered ids let ReplyToLastCall recognise its reply by _responseId; messages_ counts every
    // send, PINGs included.
    message["_callId"] = "walk" + std::to_string(++calls_);
    if (!host_->Send(CompactJson(message))) throw std::runtime_error("the host's input closed");
    ++messages_;
    ++sentByType_[message["type"].asString()];
  }

  // Every frame read is counted, whether or not it is the reply being waited for.
  void Count(const Json::Value& message) { ++receivedByType_[message["type"].asString()]; }

  // Reads until the frame for which `done` holds; false on a time-out.
  template <typename Done>
  bool ReadUntil(Done done) {
    auto deadline = Clock::now() + REPLY_TIMEOUT;
    std::string body;
    while (Clock::now() < deadline) {
      auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      // At least 1 ms, so a deadline that has just passed still makes one short read instead of a
      // zero wait.
      switch (host_->ReadFrame(body, std::max(left, milliseconds(1)))) {
        case HostProcess::ReadStatus::Frame: {
          Json::Value message = JsonOrNull(body);
          Count(message);
          if (done(message)) return true;
          break;
        }
        case HostProcess::ReadStatus::Timeout:
          return false;
        case HostProcess::ReadStatus::Closed:
          throw std::runtime_error("the host's output closed");
      }
    }
    return false;
  }

  // The reply to the message sent last; null when none comes in time.
  Json::Value ReplyToLastCall() {
    // Frames that arrive first, such as a late reply to an earlier call, are counted and skipped.
    std::string id = "walk" + std::to_string(calls_);
    Json::Value reply;
    if (!ReadUntil([&](const Json::Value& m) {
          reply = m;
          return m["_responseId"] == id;
        }))
      return Json::Value();
    return reply;
  }

  void Ping() {
    Send(Message("PING"));
    ++pingsSent_;
    // A time-out yields a null value whose type is not PONG, so it counts as missed; if that PONG
    // comes later, it is only counted as received.
    if (ReplyToLastCall()["type"] != "PONG") ++pingsMissed_;
  }

  void SendOptions() {
    Json::Value message = Message("OPTIONS");
    Json::Value& options = message["options"];
    options["only-auto-urls"] = true;
    options["autourl-list"].append("http://inside.invalid/*");
    options["autourl-list"].append("about:*");
    options["exclusion-list"].append("*/excluded/*");
    // Drawn afresh on each OPTIONS, so the walk flips the popup setting at random.
    options["enable-chrome-popups"] = Pick(2) == 1;
    Send(message);
  }

  void Create() {
    Json::Value message = Message("CREATE");
    for (int c : {107, 144, 225}) message["anchorColor"].append(c);
    Send(message);
    Json::Value reply = ReplyToLastCall();
    if (reply["type"] == "CREATE_SUCCESS") {
      // Only a successful CREATE adds a tab; a failed one leaves the walk unchanged.
      tabs_.push_back(reply["hostWindowId"].asInt());
      ++tabsCreated_;
    }
  }

  void Attach() {
    Json::Value message = TabMessage("ATTACH");
    message["tabTitle"] = "Soak " + std::to_string(Pick(settings_.windows));
    message["innerWidth"] = 300 + Pick(400);
    message["innerHeight"] = 200 + Pick(300);
    Send(message);
    // Only tabs whose ATTACH succeeded are marked docked, and ReplaceChrome drops them.
    if (ReplyToLastCall()["type"] == "ATTACH_SUCCESS") docked_.insert(message["hostWindowId"].asInt());
  }

  // Chrome closes the tabs of a window that goes away: the extension then
  // forgets them, and their host windows went down with the window.
  void ReplaceChrome() {
    // Destroying the old fake Chrome sends it quit before the new windows are made.
    chrome_.reset();
    chrome_ = std::make_unique<FakeChromeProcess>(settings_);
    ++chromeRestarts_;
    std::vector<int> kept;
    for (int tab : tabs_)
      if (!docked_.count(tab)) kept.push_back(tab);
    tabs_ = kept;
    docked_.clear();
  }

  // One step in a thousand-sided roll; every step ends with a PING.
  void Step() {
    int roll = Pick(1000);
    // Below the cap, rolls 0..19 create a tab (2%); at the cap, rolls 0..1 replace Chrome and
    // 2..19 fall through. Then come 13% attach, 15% resize, 12% each activate and deactivate, 6%
    // detach, 18% navigate and 3% options, and the remaining 19% send only the PING.
    if (tabs_.empty() || (roll < 20 && static_cast<int>(tabs_.size()) < settings_.maxTabs)) {
      Create();
    } else if (roll < 2) {
      ReplaceChrome();
    } else if (roll < 20) {
      // a CREATE over the cap becomes a plain PING
    } else if (roll < 150) {
      Attach();
    } else if (roll < 300) {
      Json::Value message = TabMessage("RESIZE");
      // One resize in ten sends a width of -1; otherwise widths run 200..799 and heights 150..599.
      message["innerWidth"] = Pick(10) == 0 ? -1 : 200 + Pick(600);
      message["innerHeight"] = 150 + Pick(450);
      Send(message);
    } else if (roll < 420) {
      Send(TabMessage("TABACTIVATED"));
    } else if (roll < 540) {
      Send(TabMessage("TABDEACTIVATED"));
    } else if (roll < 600) {
      Json::Value message = TabMessage("DETACH");
      // The tab leaves docked_ whatever the host replies, since no reply is read.
      docked_.erase(message["hostWindowId"].asInt());
      Send(message);
    } else if (roll < 780) {
      Json::Value message = TabMessage("NAVIGATE");
      // Against the lists SendOptions sets, these are an auto-list page, an about: page, a URL on
      // neither list and an auto-list URL under the exclusion pattern.
      const char* const urls[] = {"http://inside.invalid/page", "about:blank", "http://outside.invalid/",
                                  "http://inside.invalid/excluded/x"};
      message["url"] = urls[Pick(4)];
      Send(message);
    } else if (roll < 810) {
      SendOptions();
    }
    Ping();
  }

  Sample TakeSample(double seconds) {
    Sample sample;
    sample.seconds = seconds;
    sample.messages = messages_;
    sample.tabsCreated = tabsCreated_;
    std::optional<ProcessMemory> memory = ReadProcessMemory(host_->Pid());
    // Resident memory in MiB, or -1 when it cannot be read.
    sample.counters["rss"] = memory ? memory->rss / 1048576.0 : -1;
    // Preset to -1, so a counter the helper does not report stays "not available".
    for (const char* name : {"handles", "windows", "user", "gdi", "workingset", "private"}) sample.counters[name] = -1;
    // The helper runs once per sample in the same Wine prefix and must print its figures on one
    // line.
    HostProcess reader(std::vector<std::string>{settings_.wine, settings_.counters, "vantolohelper.exe"});
    std::string line;
    if (reader.ReadLine(line, REPLY_TIMEOUT) == HostProcess::ReadStatus::Frame) {
      for (auto& [name, value] : sample.counters) {
        // Each counter needs " name=" with a leading space; rss is left as read from /proc.
        size_t at = line.find(" " + name + "=");
        if (at == std::string::npos || name == "rss") continue;
        // The number starts after the space, the name and '=', e.g. " handles=312" parses from 9
        // characters past the match.
        value = std::atof(line.c_str() + at + name.size() + 2);
        // Byte counts become MiB; a negative value is kept as -1-style "not available".
        if ((name == "workingset" || name == "private") && value >= 0) value /= 1048576.0;
      }
    }
    // The helper's exit status is not checked; it gets 20 s to end.
    reader.Wait(milliseconds(20000));
    return sample;
  }

  // Every name here must be a key of each Sample's counters, because the printers use at();
  // TakeSample sets all seven.
  const std::vector<std::string> COLUMNS = {"rss", "workingset", "private", "handles", "windows", "user", "gdi"};

  void PrintSampleHeader() {
    std::printf("%8s %9s %5s", "seconds", "messages", "tabs");
    for (const auto& c : COLUMNS) std::printf(" %10s", c.c_str());
    std::printf("   (rss, workingset, private in MiB)\n");
  }

  void PrintSample(const Sample& s) {
    std::printf("%8.0f %9lld %5lld", s.seconds, s.messages, s.tabsCreated);
    for (const auto& c : COLUMNS) std::printf(" %10.1f", s.counters.at(c));
    std::printf("\n");
    // Flushed so each sample shows up while the run goes on, even when output is piped.
    std::fflush(stdout);
  }

  void PrintSummary(std::optional<int> exitCode) {
    std::printf("\nmessages sent: %lld (", messages_);
    for (const auto& [type, n] : sentByType_) std::printf(" %s %lld", type.c_str(), n);
    std::printf(" )\nreceived:");
    for (const auto& [type, n] : receivedByType_) std::printf(" %s %lld", type.c_str(), n);
    std::printf("\ntabs created: %lld, Chrome windows replaced %d times (their docked tabs closed)\n", tabsCreated_, chromeRestarts_);
    std::printf("PINGs answered: %lld of %lld\n", pingsSent_ - pingsMissed_, pingsSent_);
    std::printf("host exit code: %s\n", exitCode ? std::to_string(*exitCode).c_str() : "none (killed)");

    // A 600 s run gives a warm-up end of 120 s; growth is measured from the first sample at or
    // after that.
    double warmUpEnd = samples_.back().seconds * WARM_UP_SHARE;
    auto from = std::find_if(samples_.begin(), samples_.end(), [&](const Sample& s) { return s.seconds >= warmUpEnd; });
    const Sample& last = samples_.back();
    // With no messages after the warm-up, the growth table is left out.
    if (from == samples_.end() || last.messages <= from->messages) return;
    long long messages = last.messages - from->messages;
    long long tabs = last.tabsCreated - from->tabsCreated;
    std::printf("\nafter the warm-up (from %.0f s): %lld messages, %lld tabs created\n", from->seconds, messages, tabs);
    std::printf("%-12s %12s %12s %16s %14s\n", "counter", "at warm-up", "at end", "per 1000 msgs", "per tab made");
    for (const auto& c : COLUMNS) {
      double a = from->counters.at(c), b = last.counters.at(c);
      // A counter that is 0 in every sample is taken as one this platform does not keep.
      bool alwaysZero = std::all_of(samples_.begin(), samples_.end(), [&](const Sample& s) { return s.counters.at(c) == 0; });
      if (a < 0 || b < 0 || alwaysZero) {
        std::printf("%-12s %12s\n", c.c_str(), "not kept here (unavailable or always 0)");
        continue;
      }
      // E.g. rss going from 50.0 to 62.0 MiB over 240,000 messages prints 0.050 per 1000.
      std::printf("%-12s %12.1f %12.1f %16.3f", c.c_str(), a, b, (b - a) * 1000.0 / messages);
      if (tabs > 0) std::printf(" %14.3f", (b - a) / tabs);
      std::printf("\n");
    }
  }

  const Settings& settings_;
  std::mt19937 random_;
  std::unique_ptr<FakeChromeProcess> chrome_;
  std::unique_ptr<HostProcess> host_;
  // The host window ids of tabs created and not yet dropped by a Chrome replacement.
  std::vector<int> tabs_;  // the tabs the extension still has
  // The subset of tabs_ whose ATTACH succeeded and that have not been detached since.
  std::set<int> docked_;
  std::vector<Sample> samples_;
  std::map<std::string, long long> sentByType_, receivedByType_;
  // calls_ numbers the _callId of each message; pingsMissed_ decides the exit status.
  long long calls_ = 0, messages_ = 0, tabsCreated_ = 0, pingsSent_ = 0, pingsMissed_ = 0;
  int chromeRestarts_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  // Options come as name-value pairs; the three counts are kept at 1 or more, while minutes and
  // seed are taken as given.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i], value = argv[i + 1];
    if (name == "--minutes") settings.minutes = std::atof(value.c_str());
    else if (name == "--seed") settings.seed = static_cast<unsigned>(std::atol(value.c_str()));
    else if (name == "--sample-seconds") settings.sampleSeconds = std::max(1, std::atoi(value.c_str()));
    else if (name == "--windows") settings.windows = std::max(1, std::atoi(value.c_str()));
    else if (name == "--max-tabs") settings.maxTabs = std::max(1, std::atoi(value.c_str()));
    else if (name == "--wine") settings.wine = value;
    else if (name == "--host") settings.host = value;
    else if (name == "--fake-chrome") settings.fakeChrome = value;
    else if (name == "--counters") settings.counters = value;
    else {
      std::fprintf(stderr, "vantolo-soak: unknown option %s\n", name.c_str());
      return 2;
    }
  }
  // All four paths are required; usage errors exit with 2, failures with 1.
  if (settings.wine.empty() || settings.host.empty() || settings.fakeChrome.empty() || settings.counters.empty()) {
    std::fprintf(stderr, "usage: vantolo-soak [--minutes M] [--seed N] [--sample-seconds N] [--windows N] [--max-tabs N]"
                         " --wine PATH --host EXE --fake-chrome EXE --counters EXE\n");
    return 2;
  }
  std::printf("soak: %.1f minutes, seed %u, %d Chrome windows, at most %d tabs, a sample every %d s\n",
              settings.minutes, settings.seed, settings.windows, settings.maxTabs, settings.sampleSeconds);
  try {
    // Any exception from the walk, such as the host closing its output, ends with status 1.
    return Walk(settings).Run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantolo-soak: %s\n", error.what());
    return 1;
  }
}
