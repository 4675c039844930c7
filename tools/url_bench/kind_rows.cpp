/*
 * Times the host's URL pattern lists against RE2 and Hyperscan peers and prints one block of
 * figures per list. KindRows builds lists of each kind at three sizes. For each engine it measures
 * compile time, heap growth, the first and later per-URL decision times and the verdicts, then
 * counts where a peer's decided verdict differs from the host's. Hyperscan runs in a forked child
 * under an alarm, and its Row comes back over a pipe in a fixed order. PerCharacterSpeed measures
 * throughput on one URL of a million characters. LargeRepeatedClassCompile times the host
 * compiling one very large character-class pattern, and then eight variants of it.
 */
#include "tools/url_bench/kind_rows.h"

#include <json/json.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "atl/text.h"
#include "notifications/url_rules.h"
#include "tools/url_bench/hyperscan_reference.h"
#include "tools/url_bench/list_kinds.h"
#include "tools/url_bench/re2_reference.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// mallinfo2's uordblks is the glibc heap in use, so the difference between two calls is what was
// allocated and not yet freed in between.
double HeapMiB() { return mallinfo2().uordblks / (1024.0 * 1024.0); }

// Takes a copy to sort; with an even count it returns the upper middle, e.g. 4 values give the
// third smallest. Empty gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Worst(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Each pattern is turned into an expression by the host's own PatternExpression, going through
// wide text and back to UTF-8, so the peers see what the host compiles.
std::vector<std::string> Expressions(const std::vector<std::string>& patterns) {
  std::vector<std::string> expressions;
  for (const std::string& pattern : patterns) expressions.push_back(NarrowToUtf8(PatternExpression(WidenUtf8(pattern))));
  return expressions;
}

Json::Value JsonList(const std::vector<std::string>& patterns) {
  Json::Value list(Json::arrayValue);
  for (const std::string& pattern : patterns) list.append(pattern);
  return list;
}

// One engine's figures on one list.
struct Row {
  double compileMs = 0, heapMiB = 0, firstUs = 0;
  std::vector<double> laterUs;
  int undecided = 0, refused = 0;
  // Indexed like the list's URLs; Disagreements relies on that alignment.
  std::vector<int> verdicts;  // per URL: 1, 0, -1 undecided or refused
  std::string error;
};

// The first URL's time goes to firstUs alone, so one-time costs of a first decision stay out of
// the later median; every negative verdict adds to undecided.
template <typename Decide>
void Time(Row& row, const std::vector<std::string>& urls, Decide decide) {
  for (size_t i = 0; i < urls.size(); ++i) {
    Clock::time_point start = Clock::now();
    int verdict = decide(urls[i]);
    double us = MicrosecondsSince(start);
    if (i == 0) row.firstUs = us;
    else row.laterUs.push_back(us);
    row.verdicts.push_back(verdict);
    if (verdict < 0) ++row.undecided;
  }
}

// The heap difference is taken while the pattern list and the widened URLs are still alive, so
// both are in heapMiB.
Row HostRow(const KindList& list) {
  Row row;
  double heap = HeapMiB();
  Clock::time_point start = Clock::now();
  UnusedPatterns unused;
  auto patterns = std::make_unique<UrlPatternList>(JsonList(list.patterns), "autourl-list", unused);
  row.compileMs = MicrosecondsSince(start) / 1000;
  // The host row keeps its verdicts, so PrintRow shows this note after the figures rather than
  // instead of them.
  if (unused.Count()) row.error = std::to_string(unused.Count()) + " not used";
  std::vector<std::wstring> wide;
  for (const std::string& url : list.urls) wide.push_back(WidenUtf8(url));
  size_t next = 0;
  // The URL argument is ignored; next walks the pre-widened copies in the same order, so widening
  // is not timed.
  Time(row, list.urls, [&](const std::string&) {
    MatchOutcome outcome = patterns->Check(wide[next++]);
    return outcome == MatchOutcome::Matches ? 1 : outcome == MatchOutcome::DoesNotMatch ? 0 : -1;
  });
  row.heapMiB = HeapMiB() - heap;
  return row;
}

template <typename Reference>
Row PeerRow(const KindList& list, const std::vector<std::string>& expressions) {
  Row row;
  double heap = HeapMiB();
  Clock::time_point start = Clock::now();
  Reference reference(expressions);
  row.compileMs = MicrosecondsSince(start) / 1000;
  row.error = reference.Error();
  // A row with an error and no verdicts is printed as the error alone and adds nothing to
  // Disagreements.
  if (!row.error.empty()) return row;
  Time(row, list.urls, [&](const std::string& url) { return reference.Matches(url); });
  row.heapMiB = HeapMiB() - heap;
  return row;
}

// Hyperscan's compile time grows fast with the list: its row is taken in a
// child process that is given PEER_SECONDS at most.
constexpr unsigned PEER_SECONDS = 60;

// Repeats after partial writes; on an error it stops silently, and the reader then sees a short
// stream.
void WriteAll(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = write(fd, at, size);
    if (written <= 0) return;
    at += written;
    size -= static_cast<size_t>(written);
  }
}

// False when end-of-file or an error comes before size bytes; a size of 0 returns true at once.
bool ReadAll(int fd, void* data, size_t size) {
  char* at = static_cast<char*>(data);
  while (size > 0) {
    ssize_t got = read(fd, at, size);
    if (got <= 0) return false;
    at += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

template <typename Reference>
Row PeerRowWithin(const KindList& list, const std::vector<std::string>& expressions) {
  int pipeEnds[2];
  // Without a pipe the row is taken in this process, with no time limit.
  if (pipe(pipeEnds) != 0) return PeerRow<Reference>(list, expressions);
  // Empties stdout's buffer before the fork, so the child does not start with output still
  // pending.
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    // SIGALRM's default action ends the child after PEER_SECONDS; the pipe then closes early, and
    // the parent's reads fail.
    alarm(PEER_SECONDS);
    Row row = PeerRow<Reference>(list, expressions);
    // Wire order: three doubles, three sizes, then the later times, the verdicts and the error
    // bytes; the parent reads them back in exactly this order.
    double figures[3] = {row.compileMs, row.heapMiB, row.firstUs};
    uint32_t sizes[3] = {static_cast<uint32_t>(row.laterUs.size()), static_cast<uint32_t>(row.verdicts.size()),
                         static_cast<uint32_t>(row.error.size())};
    WriteAll(pipeEnds[1], figures, sizeof figures);
    WriteAll(pipeEnds[1], sizes, sizeof sizes);
    WriteAll(pipeEnds[1], row.laterUs.data(), row.laterUs.size() * sizeof(double));
    WriteAll(pipeEnds[1], row.verdicts.data(), row.verdicts.size() * sizeof(int));
    WriteAll(pipeEnds[1], row.error.data(), row.error.size());
    // _exit leaves without running exit handlers or flushing this process's copy of the stdio
    // buffers.
    _exit(0);
  }
  // The parent must close its write end, or end-of-file would never arrive when the child dies.
  close(pipeEnds[1]);
  Row row;
  double figures[3];
  uint32_t sizes[3];
  bool read = ReadAll(pipeEnds[0], figures, sizeof figures) && ReadAll(pipeEnds[0], sizes, sizeof sizes);
  if (read) {
    row.compileMs = figures[0], row.heapMiB = figures[1], row.firstUs = figures[2];
    row.laterUs.resize(sizes[0]);
    row.verdicts.resize(sizes[1]);
    row.error.resize(sizes[2]);
    read = ReadAll(pipeEnds[0], row.laterUs.data(), sizes[0] * sizeof(double)) &&
           ReadAll(pipeEnds[0], row.verdicts.data(), sizes[1] * sizeof(int)) &&
           ReadAll(pipeEnds[0], &row.error[0], sizes[2]);
  }
  close(pipeEnds[0]);
  // Reaps the child whether it finished or was ended by the alarm.
  waitpid(child, nullptr, 0);
  // Any short read discards whatever arrived and leaves an error row with no verdicts.
  if (!read) {
    row = Row();
    row.error = "not done within " + std::to_string(PEER_SECONDS) + " s";
  }
  return row;
}

// Only positions where both engines decided count, over the shorter verdict list.
int Disagreements(const Row& host, const Row& peer) {
  int count = 0;
  for (size_t i = 0; i < host.verdicts.size() && i < peer.verdicts.size(); ++i) {
    if (host.verdicts[i] >= 0 && peer.verdicts[i] >= 0 && host.verdicts[i] != peer.verdicts[i]) ++count;
  }
  return count;
}

// A row with verdicts prints its figures, with any error text appended after two spaces.
void PrintRow(const char* engine, const Row& row) {
  if (!row.error.empty() && row.verdicts.empty()) {
    std::printf("    %-9s %s\n", engine, row.error.c_str());
    return;
  }
  std::printf("    %-9s compile %9.1f ms  heap %7.1f MiB  first %9.1f us  later median %8.2f us worst %9.1f us  "
              "undecided %d of %zu%s%s\n",
              engine, row.compileMs, row.heapMiB, row.firstUs, Median(row.laterUs), Worst(row.laterUs), row.undecided,
              row.verdicts.size(), row.error.empty() ? "" : "  ", row.error.c_str());
}

}  // namespace

void KindRows() {
  std::printf("list kinds, each in the auto list; 200 URLs, every other one listed; heap kept after the decisions\n");
  for (ListKind kind : LIST_KINDS) {
    for (int count : {40, 2000, 30000}) {
      // Each list gets 200 test URLs; its size is 40, 2000 or 30000 patterns.
      KindList list = MakeKindList(kind, count, 200);
      std::vector<std::string> expressions = Expressions(list.patterns);
      Row host = HostRow(list);
      Row re2 = PeerRow<Re2Reference>(list, expressions);
      Row hyperscan = PeerRowWithin<HyperscanReference>(list, expressions);
      // The matched count comes from the host's verdicts only.
      int matched = static_cast<int>(std::count(host.verdicts.begin(), host.verdicts.end(), 1));
      std::printf("  %s, %d patterns (%d of %zu URLs match); disagreements: RE2 %d, Hyperscan %d\n", list.name, count,
                  matched, host.verdicts.size(), Disagreements(host, re2), Disagreements(host, hyperscan));
      PrintRow("host", host);
      PrintRow("RE2", re2);
      PrintRow("Hyperscan", hyperscan);
      std::fflush(stdout);
    }
  }
}

void PerCharacterSpeed() {
  KindList list = MakeKindList(ListKind::HostWildcards, 40, 1);
  std::string url = "https://www.example.com/";
  uint64_t seed = 7;
  while (url.size() < 1000000) {
    // A 64-bit linear congruential step with a fixed seed, so the same URL is built on every run;
    // bits from 33 up pick one of the 42 characters.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    url += "abcdefghijklmnopqrstuvwxyz0123456789&=_-/."[(seed >> 33) % 42];
  }
  std::wstring wide = WidenUtf8(url);
  UnusedPatterns unused;
  UrlPatternList patterns(JsonList(list.patterns), "autourl-list", unused);
  std::vector<std::string> expressions = Expressions(list.patterns);
  Re2Reference re2(expressions);
  HyperscanReference hyperscan(expressions);
  auto speed = [&](auto decide) {
    std::vector<double> mbps;
    std::string verdict;
    for (int run = 0; run < 5; ++run) {
      Clock::time_point start = Clock::now();
      verdict = decide();
      // Characters per microsecond equals millions per second, e.g. 1,000,000 chars in 2,000 us
      // gives 500.
      mbps.push_back(url.size() / MicrosecondsSince(start));
    }
    // The median of five runs is reported, together with the verdict of the last run.
    return std::to_string(static_cast<int>(Median(mbps))) + " M chars/s (" + verdict + ")";
  };
  auto outcome = [](int v) { return std::string(v == 1 ? "match" : v == 0 ? "no match" : "undecided"); };
  std::string host = speed([&] {
    MatchOutcome o = patterns.Check(wide);
    return outcome(o == MatchOutcome::Matches ? 1 : o == MatchOutcome::DoesNotMatch ? 0 : -1);
  });
  std::string r = speed([&] { return outcome(re2.Matches(url)); });
  std::string h = speed([&] { return outcome(hyperscan.Matches(url)); });
  std::printf("per character, 40 host wildcards on a URL of 1,000,000 chars: host %s | RE2 %s | Hyperscan %s\n",
              host.c_str(), r.c_str(), h.c_str());
}

void LargeRepeatedClassCompile() {
  // r/(?:[ + 21,000 units + ]{1000}){43}: 63 KB that repeats one class 43,000 times.
  std::string pattern = "r/(?:[";
  // 21,000 code units from 0x800 in steps of 2, each written as three UTF-8 bytes, so 63,000 bytes
  // of class; e.g. 0x800 becomes E0 A0 80.
  for (uint32_t unit = 0x800; unit < 0x800 + 2 * 21000; unit += 2) {
    pattern += static_cast<char>(0xE0 | (unit >> 12));
    pattern += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    pattern += static_cast<char>(0x80 | (unit & 0x3F));
  }
  pattern += "]{1000}){43}";
  for (int copies : {1, 8}) {
    // Each its own class, as eight different administrators' patterns would be.
    std::vector<std::string> patterns;
    for (int i = 0; i < copies; ++i) {
      std::string own = pattern;
      // Index 8 is the last byte of the first unit (0x80 for 0x800); adding i makes the pattern
      // texts differ.
      own[8] = static_cast<char>(own[8] + i);  // the first unit differs
      patterns.push_back(own);
    }
    Clock::time_point start = Clock::now();
    UnusedPatterns unused;
    UrlPatternList list(JsonList(patterns), "autourl-list", unused);
    std::printf("compile of %d pattern(s) r/(?:[21,000 units]{1000}){43} (%zu bytes each): %.1f ms (%zu not used)\n",
                copies, pattern.size(), MicrosecondsSince(start) / 1000, unused.Count());
  }
}
