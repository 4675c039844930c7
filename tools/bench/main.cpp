// vantolo-bench: measures a native-messaging host side by side with reference
// hosts (normally the echo hosts, the least a host can do), all started the
// same way, and prints each figure of the host beside each reference's, with
// their ratio. The first reference is the one the aims are set against.
//
//   vantolo-bench [options] -- HOST-COMMAND... -- REFERENCE-COMMAND... [-- REFERENCE-COMMAND...]
//
//   --starts N        timed starts of each host (median reported; default 9)
//   --round-trips N   PING round trips per measurement (default 3000)
//   --frame-mib N     size of the large frame in MiB (default 32)
//   --frame-runs N    large-frame runs per host, each in a fresh process (default 3)
//   --tabs N          tabs the host creates for the tab figures (default 50; 0 skips them)
//   --fake-chrome EXE the fake Chrome program, run with the host command's first
//                     word (wine), for ATTACH; without it the tab figures are skipped
//   --costs           instead of all that, the message-cost table of the host
//                     alone (no reference needed): the costliest body of each
//                     kind at 1, 8 and 64 MiB, each in a fresh process
//   --costs-max-mib N only the sizes up to N MiB (default 64)
//   --costs-timeout S give up on a row after S seconds (default 300)
//
// The host is sent {"type":"PING","_callId":N} and must answer PONG with that
// "_responseId"; a reference gets the same bodies and must send them back.
// The large frame is an OPTIONS message carrying a long "autourl-list",
// followed for the host by a PING (timed until the PONG); a reference sends
// the whole frame back (timed until it has all arrived).
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"
#include "json_text.h"
#include "process_memory.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds FIRST_FRAME_TIMEOUT(30000);
constexpr milliseconds REPLY_TIMEOUT(10000);
constexpr milliseconds LARGE_FRAME_TIMEOUT(300000);
constexpr int WARM_UP_STARTS = 2;
constexpr int WARM_UP_ROUND_TRIPS = 200;
constexpr int ROUND_TRIP_REPEATS = 5;
constexpr int PIPELINE_DEPTH = 64;
constexpr double START_UP_AIM = 1.1;    // at most this times the first reference's start-up
constexpr double ROUND_TRIP_AIM = 0.9;  // at least this times its round trips

struct Options {
  int starts = 9;
  int roundTrips = 3000;
  int frameMiB = 32;
  int frameRuns = 3;
  int tabs = 50;
  std::string fakeChrome;
  bool costs = false;
  int costsMaxMiB = 64;
  int costsTimeoutSeconds = 300;
};

struct Target {
  std::string label;
  std::vector<std::string> command;
  bool echoes = false;  // sends every frame back instead of answering it
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool EndsWithExe(const std::string& text) { return text.size() > 4 && text.compare(text.size() - 4, 4, ".exe") == 0; }

// The Windows program a command runs: its last argument ending in ".exe".
std::string ExeOf(const std::vector<std::string>& command) {
  std::string exe = command.back();
  for (const auto& arg : command)
    if (EndsWithExe(arg)) exe = arg;
  return exe;
}

std::string ReadFrameOrThrow(HostProcess& process, const Target& target, milliseconds timeout, const char* waitingFor) {
  std::string body;
  switch (process.ReadFrame(body, timeout)) {
    case HostProcess::ReadStatus::Frame:
      return body;
    case HostProcess::ReadStatus::Timeout:
      throw std::runtime_error(target.label + ": no frame within " + std::to_string(timeout.count()) +
                               " ms while waiting for " + waitingFor);
    case HostProcess::ReadStatus::Closed:
      break;
  }
  throw std::runtime_error(target.label + ": output closed while waiting for " + waitingFor);
}

void ExpectReady(const Target& target, const std::string& first) {
  if (JsonOrNull(first)["type"] != "READY")
    throw std::runtime_error(target.label + ": first frame is not READY: " + first.substr(0, 200));
}

void CloseAndWait(HostProcess& process, const Target& target) {
  process.CloseInput();
  std::optional<int> code = process.Wait(milliseconds(30000));
  if (!code) {
    process.Kill();
    throw std::runtime_error(target.label + ": did not exit after its input closed");
  }
  if (*code != 0) throw std::runtime_error(target.label + ": exited with code " + std::to_string(*code));
}

// A started host that has sent its first frame.
std::unique_ptr<HostProcess> StartReady(const Target& target) {
  auto process = std::make_unique<HostProcess>(target.command);
  ExpectReady(target, ReadFrameOrThrow(*process, target, FIRST_FRAME_TIMEOUT, "the first frame"));
  return process;
}

// ---- start-up ----

double TimeOneStart(const Target& target) {
  auto begin = Clock::now();
  HostProcess process(target.command);
  std::string first = ReadFrameOrThrow(process, target, FIRST_FRAME_TIMEOUT, "the first frame");
  double seconds = Seconds(Clock::now() - begin);
  ExpectReady(target, first);
  CloseAndWait(process, target);
  return seconds;
}

// Starts alternate between the targets so that both see the same machine.
std::vector<double> MedianStartSeconds(const std::vector<Target>& targets, int starts) {
  std::vector<std::vector<double>> samples(targets.size());
  for (int i = 0; i < WARM_UP_STARTS + starts; ++i)
    for (size_t t = 0; t < targets.size(); ++t) {
      double seconds = TimeOneStart(targets[t]);
      if (i >= WARM_UP_STARTS) samples[t].push_back(seconds);
    }
  std::vector<double> medians;
  for (const auto& s : samples) medians.push_back(Median(s));
  return medians;
}

// ---- round trips ----

std::string PingBody(long long id) { return "{\"type\":\"PING\",\"_callId\":" + std::to_string(id) + "}"; }

// Both kinds of reply are parsed, so the client does the same work for each.
void CheckReply(const Target& target, const std::string& body, long long id) {
  Json::Value reply = JsonOrNull(body);
  bool good = target.echoes ? reply["type"] == "PING" && reply["_callId"] == Json::Int64(id)
                            : reply["type"] == "PONG" && reply["_responseId"] == Json::Int64(id);
  if (!good)
    throw std::runtime_error(target.label + ": unexpected reply to call " + std::to_string(id) + ": " +
                             body.substr(0, 200));
}

// Keeps `depth` PINGs in flight until `count` have been answered, in order;
// returns round trips per second.
double RoundTripsPerSecond(HostProcess& process, const Target& target, int count, int depth, long long& nextId) {
  long long firstId = nextId;
  long long sent = 0, answered = 0;
  auto send = [&] {
    if (!process.Send(PingBody(nextId++))) throw std::runtime_error(target.label + ": input closed");
    ++sent;
  };
  auto begin = Clock::now();
  while (sent < std::min<long long>(depth, count)) send();
  while (answered < count) {
    std::string body = ReadFrameOrThrow(process, target, REPLY_TIMEOUT, "a PING reply");
    CheckReply(target, body, firstId + answered);
    ++answered;
    if (sent < count) send();
  }
  return count / Seconds(Clock::now() - begin);
}

struct RoundTripFigures {
  double single = 0;     // one PING in flight
  double pipelined = 0;  // PIPELINE_DEPTH in flight
};

// One long-lived process per target; repeats alternate between the targets
// and the median rate of each is kept.
std::vector<RoundTripFigures> MeasureRoundTrips(const std::vector<Target>& targets, int count) {
  std::vector<std::unique_ptr<HostProcess>> processes;
  std::vector<long long> ids(targets.size(), 1);
  for (size_t t = 0; t < targets.size(); ++t) {
    processes.push_back(StartReady(targets[t]));
    RoundTripsPerSecond(*processes[t], targets[t], WARM_UP_ROUND_TRIPS, 1, ids[t]);
    RoundTripsPerSecond(*processes[t], targets[t], WARM_UP_ROUND_TRIPS, PIPELINE_DEPTH, ids[t]);
  }
  std::vector<std::vector<double>> single(targets.size()), pipelined(targets.size());
  for (int r = 0; r < ROUND_TRIP_REPEATS; ++r)
    for (size_t t = 0; t < targets.size(); ++t) {
      single[t].push_back(RoundTripsPerSecond(*processes[t], targets[t], count, 1, ids[t]));
      pipelined[t].push_back(RoundTripsPerSecond(*processes[t], targets[t], count, PIPELINE_DEPTH, ids[t]));
    }
  std::vector<RoundTripFigures> figures;
  for (size_t t = 0; t < targets.size(); ++t) {
    CloseAndWait(*processes[t], targets[t]);
    figures.push_back({Median(single[t]), Median(pipelined[t])});
  }
  return figures;
}

// ---- one large frame ----

// {"type":"OPTIONS","options":{"autourl-list":["http://...", ...]}} of exactly
// `size` bytes.
std::string LargeOptionsBody(size_t size) {
  const std::string head = "{\"type\":\"OPTIONS\",\"options\":{\"autourl-list\":[";
  const std::string tail = "]}}";
  const std::string urlStart = "http://bench.invalid/";
  const size_t urlLength = 1024;
  std::string body = head;
  body.reserve(size);
  size_t number = 0;
  for (;;) {
    size_t left = size - body.size() - tail.size();
    bool first = body.size() == head.size();
    size_t overhead = 2 + (first ? 0 : 1);  // quotes, comma
    if (left < overhead + urlStart.size() + 8) break;
    // The last entry takes up the rest rather than leave a sliver.
    size_t take = left >= urlLength + overhead + 64 ? urlLength : left - overhead;
    if (!first) body += ',';
    std::string url = urlStart + std::to_string(number++) + "/";
    url.append(take - url.size(), 'a' + static_cast<char>(number % 26));
    body += '"' + url + '"';
  }
  // Whatever is left (fewer bytes than one entry) becomes spaces, which JSON allows.
  body.append(size - body.size() - tail.size(), ' ');
  body += tail;
  return body;
}

struct LargeFrameFigures {
  double seconds = 0;       // median over the runs
  long long before = 0;     // resident bytes just before the frame (median)
  long long peak = 0;       // the highest VmHWM of any run
  std::string checkedCommandLine;
};

LargeFrameFigures MeasureLargeFrame(const Target& target, const std::string& body, int runs) {
  LargeFrameFigures figures;
  std::vector<double> times, before;
  for (int r = 0; r < runs; ++r) {
    auto process = StartReady(target);
    pid_t pid = process->Pid();
    if (!IsWindowsProcessOf(pid, ExeOf(target.command)))
      throw std::runtime_error(target.label + ": PID " + std::to_string(pid) + " is not " + ExeOf(target.command) +
                               " (its command line: " + ReadCommandLine(pid) + "), so its memory is not the program's");
    figures.checkedCommandLine = ReadCommandLine(pid);
    std::optional<ProcessMemory> start = ReadProcessMemory(pid);
    if (!start) throw std::runtime_error(target.label + ": cannot read /proc/" + std::to_string(pid) + "/status");

    const std::string ping = PingBody(1);
    auto begin = Clock::now();
    if (!process->Send(body)) throw std::runtime_error(target.label + ": input closed");
    if (target.echoes) {
      std::string back = ReadFrameOrThrow(*process, target, LARGE_FRAME_TIMEOUT, "the large frame back");
      times.push_back(Seconds(Clock::now() - begin));
      if (back != body) throw std::runtime_error(target.label + ": the large frame came back changed");
    } else {
      if (!process->Send(ping)) throw std::runtime_error(target.label + ": input closed");
      std::string reply = ReadFrameOrThrow(*process, target, LARGE_FRAME_TIMEOUT, "the PONG after the large frame");
      times.push_back(Seconds(Clock::now() - begin));
      CheckReply(target, reply, 1);  // anything before the PONG (a DEBUG_LOG) is a failure
    }
    std::optional<ProcessMemory> end = ReadProcessMemory(pid);
    if (!end) throw std::runtime_error(target.label + ": cannot read /proc/" + std::to_string(pid) + "/status");
    before.push_back(static_cast<double>(start->rss));
    figures.peak = std::max(figures.peak, end->peakRss);
    CloseAndWait(*process, target);
  }
  figures.seconds = Median(times);
  figures.before = static_cast<long long>(Median(before));
  return figures;
}

// ---- large frames back to back (the host alone) ----

// Several large OPTIONS sent without waiting, then a PING: the host reads
// ahead only while its bound of unhandled bodies allows, so its peak stays
// about that bound plus what handling one frame takes, however many are sent.
constexpr int FRAMES_IN_FLIGHT = 8;

struct FramesInFlightFigures {
  double seconds = 0;    // from the first frame until the PONG
  long long peak = 0;    // VmHWM at the end
};

FramesInFlightFigures MeasureFramesInFlight(const Target& target, const std::string& body) {
  auto process = StartReady(target);
  pid_t pid = process->Pid();
  if (!IsWindowsProcessOf(pid, ExeOf(target.command)))
    throw std::runtime_error(target.label + ": PID " + std::to_string(pid) + " is not the program itself");
  auto begin = Clock::now();
  for (int f = 0; f < FRAMES_IN_FLIGHT; ++f) {
    if (!process->Send(body)) throw std::runtime_error(target.label + ": input closed");
  }
  if (!process->Send(PingBody(1))) throw std::runtime_error(target.label + ": input closed");
  std::string reply = ReadFrameOrThrow(*process, target, LARGE_FRAME_TIMEOUT, "the PONG after the large frames");
  FramesInFlightFigures figures;
  figures.seconds = Seconds(Clock::now() - begin);
  CheckReply(target, reply, 1);
  std::optional<ProcessMemory> end = ReadProcessMemory(pid);
  if (!end) throw std::runtime_error(target.label + ": cannot read /proc/" + std::to_string(pid) + "/status");
  figures.peak = end->peakRss;
  CloseAndWait(*process, target);
  return figures;
}

// ---- message costs (the host alone) ----

// The costliest body of each kind, of `size` bytes or a few less: what a
// frame costs to read must grow linearly with it, in time and in memory.
struct CostlyBody {
  const char* kind;
  std::string (*make)(size_t size);
  bool frames;  // a flood of small frames rather than one body
};

std::string FilledBody(const std::string& head, const std::string& part, const std::string& tail, size_t size) {
  std::string body = head;
  body.reserve(size);
  while (body.size() + part.size() + tail.size() <= size) body += part;
  return body + tail;
}

const CostlyBody COSTLY_BODIES[] = {
    {"number of that many digits", [](size_t n) { return FilledBody(R"({"type":"PING","n":0.)", "7", "}", n); }, false},
    {"integer beyond a double", [](size_t n) { return FilledBody(R"({"type":"PING","n":)", "7", "}", n); }, false},
    {"array of zeros", [](size_t n) { return FilledBody(R"({"type":"PING","n":[0)", ",0", "]}", n); }, false},
    {"nested arrays", [](size_t n) { return FilledBody(R"({"type":"PING","n":)", "[", "", n); }, false},
    {"members",
     [](size_t n) {
       std::string body = R"({"type":"PING")";
       for (size_t i = 0; body.size() + 32 < n; ++i) body += ",\"m" + std::to_string(i) + "\":0";
       return body + "}";
     },
     false},
    {"string", [](size_t n) { return FilledBody(R"({"type":"PING","n":")", "x", "\"}", n); }, false},
    {"UPGRADE, manifest of zeros",
     [](size_t n) { return FilledBody(R"({"type":"UPGRADE","version":"7.9.0.0","manifestContent":"[0)", ",0", "]\"}", n); },
     false},
    // Under Wine each frame costs the window thread a posted message: about
    // 3,000 frames a second here, so the flood stops at 8 MiB.
    {"flood of 64-byte frames",
     [](size_t n) {
       const std::string body = R"({"type":"NOTHING","pad":")" + std::string(33, 'x') + "\"}";
       std::string frames;
       while (frames.size() + 4 + body.size() <= n) frames += std::string("\x3c\x00\x00\x00", 4) + body;
       return frames;
     },
     true},
};

// Sends the body (or the frames) and a PING; the time until the PONG and the
// peak resident set of the whole run.
void MeasureMessageCosts(const Target& target, size_t maxMiB, milliseconds timeout) {
  std::printf("message costs of %s: each body, then a PING; timed from the first byte sent to the PONG\n",
              target.label.c_str());
  std::printf("  %-30s %8s %12s %12s %12s %14s\n", "body", "MiB", "time ms", "idle MiB", "peak MiB",
              "(peak-idle)/size");
  for (const CostlyBody& costly : COSTLY_BODIES) {
    for (size_t mib : {1u, 8u, 64u}) {
      if (mib > maxMiB || (costly.frames && mib > 8)) continue;
      const std::string body = costly.make(mib * 1024 * 1024);
      auto process = StartReady(target);
      pid_t pid = process->Pid();
      std::optional<ProcessMemory> idle = ReadProcessMemory(pid);
      if (!idle) throw std::runtime_error(target.label + ": cannot read /proc/" + std::to_string(pid) + "/status");
      auto begin = Clock::now();
      // The writing may wait while the host reads nothing more.
      bool sent = false;
      std::thread writer([&] { sent = (costly.frames ? process->SendRaw(body) : process->Send(body)) && process->Send(PingBody(1)); });
      std::string failure;
      try {
        for (;;) {
          Json::Value reply = JsonOrNull(ReadFrameOrThrow(*process, target, timeout, "the PONG"));
          if (reply["type"] == "PONG" && reply["_responseId"] == 1) break;
        }
      } catch (const std::exception& error) {
        failure = error.what();
      }
      double ms = Seconds(Clock::now() - begin) * 1000;
      if (!failure.empty()) {
        std::optional<ProcessMemory> peak = ReadProcessMemory(pid);
        process->Kill();
        writer.join();
        std::printf("  %-30s %8zu  no PONG within %lld s (peak so far %.0f MiB)\n", costly.kind, mib,
                    static_cast<long long>(timeout.count() / 1000), peak ? peak->peakRss / 1048576.0 : -1.0);
        std::fflush(stdout);
        continue;
      }
      writer.join();
      if (!sent) throw std::runtime_error(target.label + ": input closed");
      std::optional<ProcessMemory> end = ReadProcessMemory(pid);
      if (!end) throw std::runtime_error(target.label + ": cannot read /proc/" + std::to_string(pid) + "/status");
      CloseAndWait(*process, target);
      const double mebibyte = 1024.0 * 1024.0;
      std::printf("  %-30s %8zu %12.0f %12.1f %12.1f %14.2f\n", costly.kind, mib, ms, idle->rss / mebibyte,
                  end->peakRss / mebibyte, (end->peakRss - idle->rss) / static_cast<double>(body.size()));
      std::fflush(stdout);
    }
  }
}

// ---- tabs (the host alone, with the real control) ----

constexpr int DOCKED_TABS = 10;
constexpr milliseconds PLACEMENT_SETTLE(6000);  // 15 ticks of 200 ms and the late repaint
constexpr double IDLE_SECONDS = 10;
const std::string BENCH_WINDOW_TITLE = "Bench Tab - Google Chrome";

struct TabFigures {
  double createMs = 0;         // CREATE to CREATE_SUCCESS, median
  double attachMs = 0;         // ATTACH to ATTACH_SUCCESS, median
  int attached = 0;            // ATTACH_SUCCESS replies
  int attempted = 0;           // ATTACH messages sent
  double perTabKiB = 0;        // resident growth per tab after the first
  double firstTabMiB = 0;      // resident growth of the first tab
  double idleCpuMs = 0;        // CPU time over IDLE_SECONDS with DOCKED_TABS docked
  int tabs = 0;
};

// Sends `message` as call `id` and reads up to the reply to it.
Json::Value Call(HostProcess& process, const Target& target, Json::Value message, long long id) {
  message["_callId"] = Json::Int64(id);
  if (!process.Send(CompactJson(message))) throw std::runtime_error(target.label + ": input closed");
  for (;;) {
    Json::Value reply = JsonOrNull(ReadFrameOrThrow(process, target, REPLY_TIMEOUT, "a reply to a tab command"));
    if (reply["_responseId"] == Json::Int64(id)) return reply;
  }
}

TabFigures MeasureTabs(const Target& target, const Options& options) {
  TabFigures figures;
  HostProcess chrome({target.command.front(), options.fakeChrome, "--window", BENCH_WINDOW_TITLE, "--content",
                      "--anchor", "40"});
  std::string line;
  while (line != "ready") {
    if (chrome.ReadLine(line, FIRST_FRAME_TIMEOUT) != HostProcess::ReadStatus::Frame)
      throw std::runtime_error("the fake Chrome did not start");
  }
  auto process = StartReady(target);
  pid_t pid = process->Pid();
  if (!IsWindowsProcessOf(pid, ExeOf(target.command)))
    throw std::runtime_error(target.label + ": PID " + std::to_string(pid) + " is not the program itself");
  long long id = 1;
  std::vector<double> creates, attaches;
  std::vector<int> ids;
  double before = static_cast<double>(ReadProcessMemory(pid).value_or(ProcessMemory{}).rss);
  double afterFirst = before, afterAll = before;
  for (int t = 0; t < options.tabs; ++t) {
    Json::Value create(Json::objectValue);
    create["type"] = "CREATE";
    auto begin = Clock::now();
    Json::Value reply = Call(*process, target, create, id++);
    creates.push_back(Seconds(Clock::now() - begin) * 1000);
    if (reply["type"] != "CREATE_SUCCESS")
      throw std::runtime_error(target.label + ": CREATE answered " + reply["type"].asString());
    ids.push_back(reply["hostWindowId"].asInt());
    double rss = static_cast<double>(ReadProcessMemory(pid).value_or(ProcessMemory{}).rss);
    if (t == 0) afterFirst = rss;
    afterAll = rss;
  }
  for (int t = 0; t < DOCKED_TABS && t < static_cast<int>(ids.size()); ++t) {
    ++figures.attempted;
    Json::Value attach(Json::objectValue);
    attach["type"] = "ATTACH";
    attach["hostWindowId"] = ids[t];
    attach["tabTitle"] = "Bench Tab";
    attach["innerWidth"] = 600 + t;
    attach["innerHeight"] = 400 + t;
    auto begin = Clock::now();
    if (Call(*process, target, attach, id++)["type"] == "ATTACH_SUCCESS") {
      attaches.push_back(Seconds(Clock::now() - begin) * 1000);
      ++figures.attached;
    }
  }
  // Idle: every placement timer has ended; nothing is sent or read.
  std::this_thread::sleep_for(PLACEMENT_SETTLE);
  double cpuBefore = ReadCpuSeconds(pid).value_or(0);
  std::this_thread::sleep_for(std::chrono::duration<double>(IDLE_SECONDS));
  figures.idleCpuMs = (ReadCpuSeconds(pid).value_or(0) - cpuBefore) * 1000;
  CloseAndWait(*process, target);
  chrome.SendRaw("quit\n");
  if (!chrome.Wait(milliseconds(20000))) chrome.Kill();

  figures.tabs = options.tabs;
  figures.createMs = creates.empty() ? 0 : Median(creates);
  figures.attachMs = attaches.empty() ? 0 : Median(attaches);
  figures.firstTabMiB = (afterFirst - before) / (1024.0 * 1024.0);
  figures.perTabKiB = options.tabs > 1 ? (afterAll - afterFirst) / (options.tabs - 1) / 1024.0 : 0;
  return figures;
}

void PrintTabFigures(const TabFigures& f) {
  std::printf("\ntabs (%s alone, Wine's WebBrowser control, docked into the fake Chrome):\n", "the host");
  std::printf("  %-44s %8.1f ms\n", "CREATE to CREATE_SUCCESS (median)", f.createMs);
  std::printf("  %-44s %8.1f ms   (%d of %d docked)\n", "ATTACH to ATTACH_SUCCESS (median)", f.attachMs, f.attached,
              f.attempted);
  std::printf("  %-44s %8.2f MiB\n", "resident memory of the first tab", f.firstTabMiB);
  std::printf("  %-44s %8.1f KiB   (over %d tabs)\n", "resident memory per further tab", f.perTabKiB, f.tabs);
  std::printf("  %-44s %8.1f ms   (%d docked tabs, %.0f s after their placement ended; 10 ms ticks)\n", "CPU time while idle",
              f.idleCpuMs, f.attached, IDLE_SECONDS);
}

// ---- the table ----

enum class Better { Lower, Higher };

// One figure for every target, the host's first.
struct Row {
  std::string what;
  std::vector<double> values;
  std::string unit;
  const char* format;  // printf format of one figure
  std::string aim;     // empty when the row has no aim
  bool met = true;
};

// The aim: the host within `factor` of the first reference.
Row RatioRow(std::string what, std::vector<double> values, std::string unit, const char* format, Better better,
             double factor) {
  Row row{std::move(what), std::move(values), std::move(unit), format, "", true};
  double ratio = row.values[0] / row.values[1];
  char aim[64];
  if (better == Better::Lower) {
    std::snprintf(aim, sizeof aim, "ratio <= %.2f", factor);
    row.met = ratio <= factor;
  } else {
    std::snprintf(aim, sizeof aim, "ratio >= %.2f", 1 / factor);
    row.met = ratio >= 1 / factor;
  }
  row.aim = aim;
  return row;
}

std::string Figure(const char* format, double value, const std::string& unit) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return std::string(text) + " " + unit;
}

void PrintTable(const std::vector<Row>& rows, const std::vector<Target>& targets) {
  std::printf("\n%-36s", "");
  for (size_t t = 0; t < targets.size(); ++t) {
    std::printf(" %18s", targets[t].label.c_str());
    if (t > 0) std::printf(" %7s", "ratio");
  }
  std::printf("   aim (ratio to %s)\n", targets[1].label.c_str());
  for (const Row& row : rows) {
    std::printf("%-36s", row.what.c_str());
    for (size_t t = 0; t < row.values.size(); ++t) {
      std::printf(" %18s", Figure(row.format, row.values[t], row.unit).c_str());
      if (t > 0) std::printf(" %7.2f", row.values[0] / row.values[t]);
    }
    if (!row.aim.empty()) std::printf("   %s  %s", row.aim.c_str(), row.met ? "met" : "MISSED");
    std::printf("\n");
  }
}

// "build/win64/echohost.exe" is shown as "echohost".
std::string LabelOf(const std::vector<std::string>& command) {
  std::string exe = ExeOf(command);
  size_t slash = exe.find_last_of("/\\");
  if (slash != std::string::npos) exe = exe.substr(slash + 1);
  if (EndsWithExe(exe)) exe.resize(exe.size() - 4);
  return exe;
}

constexpr double MiB = 1024.0 * 1024.0;

void Usage() {
  std::fprintf(stderr,
               "usage: vantolo-bench [--starts N] [--round-trips N] [--frame-mib N] [--frame-runs N] [--tabs N]"
               " [--fake-chrome EXE] [--costs [--costs-max-mib N] [--costs-timeout SECONDS]]"
               " -- HOST-COMMAND... -- REFERENCE-COMMAND... [-- REFERENCE-COMMAND...]\n");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<std::vector<std::string>> commands;
  int i = 1;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    std::string a = argv[i];
    if (a == "--fake-chrome" && i + 1 < argc) {
      options.fakeChrome = argv[++i];
      continue;
    }
    if (a == "--costs") {
      options.costs = true;
      continue;
    }
    if (a == "--tabs" && i + 1 < argc) {
      options.tabs = std::max(0, std::atoi(argv[++i]));
      continue;
    }
    int* target = a == "--starts" ? &options.starts
                  : a == "--round-trips" ? &options.roundTrips
                  : a == "--frame-mib" ? &options.frameMiB
                  : a == "--frame-runs" ? &options.frameRuns
                  : a == "--costs-max-mib" ? &options.costsMaxMiB
                  : a == "--costs-timeout" ? &options.costsTimeoutSeconds
                  : nullptr;
    if (target == nullptr || i + 1 >= argc || std::atoi(argv[i + 1]) <= 0) {
      Usage();
      return 2;
    }
    *target = std::atoi(argv[++i]);
  }
  for (; i < argc; ++i) {
    if (std::string(argv[i]) == "--") {
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[i]);
    }
  }
  bool someEmpty = std::any_of(commands.begin(), commands.end(), [](const auto& c) { return c.empty(); });
  if (commands.size() < (options.costs ? 1u : 2u) || someEmpty || options.frameMiB > 60) {
    Usage();
    return 2;
  }
  std::vector<Target> targets;
  for (size_t t = 0; t < commands.size(); ++t) targets.push_back({LabelOf(commands[t]), commands[t], t > 0});

  try {
    for (const Target& t : targets) {
      std::string line;
      for (const auto& arg : t.command) line += (line.empty() ? "" : " ") + arg;
      std::printf("%-18s %s\n", (t.label + ":").c_str(), line.c_str());
    }
    if (options.costs) {
      MeasureMessageCosts(targets[0], static_cast<size_t>(options.costsMaxMiB),
                          milliseconds(1000LL * options.costsTimeoutSeconds));
      return 0;
    }
    std::printf("\nstart-up: %d timed starts each (after %d warm-up starts), alternating\n", options.starts,
                WARM_UP_STARTS);
    std::fflush(stdout);
    std::vector<double> starts = MedianStartSeconds(targets, options.starts);

    std::printf("round trips: %d per measurement, median of %d, alternating\n", options.roundTrips,
                ROUND_TRIP_REPEATS);
    std::fflush(stdout);
    std::vector<RoundTripFigures> trips = MeasureRoundTrips(targets, options.roundTrips);

    const size_t frameSize = static_cast<size_t>(options.frameMiB) * 1024 * 1024;
    std::printf("large frame: %d MiB OPTIONS message, %d runs each in a fresh process\n", options.frameMiB,
                options.frameRuns);
    std::fflush(stdout);
    const std::string body = LargeOptionsBody(frameSize);
    std::vector<LargeFrameFigures> frames;
    for (const Target& t : targets) frames.push_back(MeasureLargeFrame(t, body, options.frameRuns));

    std::printf("large frames in flight: %d of them sent back to back to %s, then a PING\n", FRAMES_IN_FLIGHT,
                targets[0].label.c_str());
    std::fflush(stdout);
    const FramesInFlightFigures inFlight = MeasureFramesInFlight(targets[0], body);

    TabFigures tabs;
    if (options.tabs > 0 && !options.fakeChrome.empty()) {
      std::printf("tabs: %d created, %d docked, then %.0f s idle\n", options.tabs, DOCKED_TABS, IDLE_SECONDS);
      std::fflush(stdout);
      tabs = MeasureTabs(targets[0], options);
    }

    auto each = [&](auto figure) {
      std::vector<double> values;
      for (size_t t = 0; t < targets.size(); ++t) values.push_back(figure(t));
      return values;
    };
    std::vector<Row> rows;
    // The aims are set against the first reference, the windowed echo host:
    // the same window thread and reader hand-off, the floor of this design.
    rows.push_back(RatioRow("start to first frame (median)", each([&](size_t t) { return starts[t] * 1000; }), "ms",
                            "%.1f", Better::Lower, START_UP_AIM));
    rows.push_back(RatioRow("PING round trips, 1 in flight", each([&](size_t t) { return trips[t].single; }), "/s",
                            "%.0f", Better::Higher, 1 / ROUND_TRIP_AIM));
    rows.push_back(RatioRow("PING round trips, 64 in flight", each([&](size_t t) { return trips[t].pipelined; }),
                            "/s", "%.0f", Better::Higher, 1 / ROUND_TRIP_AIM));
    rows.push_back({std::to_string(options.frameMiB) + " MiB frame: time (median) *",
                    each([&](size_t t) { return frames[t].seconds * 1000; }), "ms", "%.0f", "", true});
    rows.push_back({"  resident before the frame", each([&](size_t t) { return frames[t].before / MiB; }), "MiB",
                    "%.1f", "", true});
    Row peak{"  peak resident (VmHWM) **", each([&](size_t t) { return frames[t].peak / MiB; }), "MiB", "%.1f", "",
             true};
    Row growth{"  peak over resident before", each([&](size_t t) { return (frames[t].peak - frames[t].before) / MiB; }),
               "MiB", "%.1f", "", true};
    // The aim is about what taking the frame costs; both readings are shown.
    const double limit = 3.0 * options.frameMiB;
    char aim[64];
    std::snprintf(aim, sizeof aim, "host < %.0f MiB", limit);
    peak.aim = growth.aim = aim;
    peak.met = peak.values[0] < limit;
    growth.met = growth.values[0] < limit;
    rows.push_back(peak);
    rows.push_back(growth);
    PrintTable(rows, targets);
    std::printf("\n%d frames of %d MiB back to back (%s alone):\n", FRAMES_IN_FLIGHT, options.frameMiB,
                targets[0].label.c_str());
    std::printf("  %-44s %8.0f ms\n", "first frame sent to PONG", inFlight.seconds * 1000);
    std::printf("  %-44s %8.1f MiB   (%d MiB sent)\n", "peak resident (VmHWM)", inFlight.peak / MiB,
                FRAMES_IN_FLIGHT * options.frameMiB);
    if (options.tabs > 0 && !options.fakeChrome.empty()) PrintTabFigures(tabs);

    std::printf(
        "\nratio = %s / the figure left of it. Round trips: higher is better; times and memory: lower is better.\n"
        "* %s: from sending the frame until the PONG to a PING sent right after it;\n"
        "  echo hosts: from sending the frame until all of it has come back (they also write it back).\n"
        "** highest of the runs. Memory is the Windows process's own, from /proc/PID/status: under Wine the\n"
        "   process started by wine64 becomes the program itself, checked on its /proc/PID/cmdline:\n",
        targets[0].label.c_str(), targets[0].label.c_str());
    for (size_t t = 0; t < targets.size(); ++t) std::printf("   \"%s\"\n", frames[t].checkedCommandLine.c_str());
    bool allMet = std::all_of(rows.begin(), rows.end(), [](const Row& r) { return r.met; });
    std::printf("%s\n", allMet ? "every aim met" : "some aims missed (see MISSED above)");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantolo-bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
