// Times the URL rules' decisions: site lists of 40, 2,000 and 30,000
// patterns on ordinary and 64 KiB URLs beside RE2::Set on the same work;
// every pattern of a hostile corpus beside an ordinary one, on a short URL
// and on one of 2 MB; lists of huge character classes; the largest OPTIONS.
// Prints figures; asserts nothing.
//   vantolo-url-bench CORPUS.json [--kinds | --compile]
// (--kinds: the list kinds beside the peers only; --compile: the compile of
// one large repeated class only)
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "atl/text.h"
#include "commands/options.h"
#include "notifications/url_rules.h"
#include "tests/library_matcher.h"
#include "tools/url_bench/kind_rows.h"
#include "tools/url_bench/re2_reference.h"
#include "tools/url_bench/site_lists.h"
#if __has_include("patterns/pattern_set.h")
#include "patterns/pattern_set.h"
#define VANTOLO_HAVE_PATTERN_SET 1
#endif

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident memory of this process, in MB.
double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096.0 / (1024 * 1024);
}

std::string Utf8OfUnit(uint32_t unit) {
  std::string out;
  if (unit < 0x800) {
    out += static_cast<char>(0xC0 | (unit >> 6));
  } else {
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (unit & 0x3F));
  return out;
}

std::string Ascii(const std::wstring& text) { return std::string(text.begin(), text.end()); }

Json::Value JsonList(const std::vector<std::string>& patterns) {
  Json::Value list(Json::arrayValue);
  for (const std::string& pattern : patterns) list.append(pattern);
  return list;
}

std::string PatternOf(const Json::Value& entry) {
  if (entry.isString()) return entry.asString();
  std::string pattern;
  for (const Json::Value& piece : entry) {
    for (int i = 0; i < piece[1].asInt(); ++i) pattern += piece[0].asString();
  }
  return pattern;
}

std::string Shown(const std::string& pattern) {
  return pattern.size() <= 40 ? pattern : pattern.substr(0, 37) + "... (" + std::to_string(pattern.size()) + " chars)";
}

Options OptionsWith(const Json::Value& autoList, const Json::Value& exclusions) {
  Json::Value value(Json::objectValue);
  value["only-auto-urls"] = true;
  value["autourl-list"] = autoList;
  value["exclusion-list"] = exclusions;
  Options options;
  options.Store(value);
  return options;
}

UrlRules RulesWith(const Json::Value& autoList, const Json::Value& exclusions) {
  return UrlRulesOf(OptionsWith(autoList, exclusions));
}

struct Figures {
  std::vector<double> times;
  void Add(double ms) { times.push_back(ms); }
  double Median() {
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
  }
  double Worst() { return times.empty() ? 0 : *std::max_element(times.begin(), times.end()); }
};

// The slowest of a few decisions: the first builds the states, later ones reuse them.
double SlowestDecision(UrlRules& rules, const std::wstring& url, bool& returns) {
  double slowest = 0;
  for (int i = 0; i < 3; ++i) {
    Clock::time_point start = Clock::now();
    returns = rules.ShouldReturnToChrome(url);
    slowest = std::max(slowest, MillisecondsSince(start));
  }
  return slowest;
}

void HostileCorpus(const Json::Value& corpus) {
  const std::wstring shortUrl = L"http://intranet.example/a?b=1";
  // Mostly a random run of "a" and "b": what the corpus's patterns repeat, so
  // that they meet a new state at almost every character.
  std::wstring longUrl = L"http://intranet.example/";
  std::mt19937 random(2);
  while (longUrl.size() < 2 * 1024 * 1024) longUrl += L"ab/="[random() % 64 == 0 ? 2 + random() % 2 : random() % 2];

  Figures compile, shortDecision, longDecision;
  int shortKept = 0, longKept = 0, patterns = 0;
  std::string worstShort, worstLong;
  double worstShortMs = 0, worstLongMs = 0;
  for (const Json::Value& entry : corpus) {
    if (entry.isString() && entry.asString().find(' ') != std::string::npos) continue;  // the description
    std::string pattern = PatternOf(entry);
    Json::Value autoList(Json::arrayValue);
    autoList.append(pattern);
    autoList.append("*://intranet.example/*");
    Json::Value exclusions(Json::arrayValue);
    exclusions.append(pattern);
    Options options = OptionsWith(autoList, exclusions);
    Clock::time_point start = Clock::now();
    UrlRules rules = UrlRulesOf(options);
    compile.Add(MillisecondsSince(start));
    bool returns = false;
    double ms = SlowestDecision(rules, shortUrl, returns);
    shortDecision.Add(ms);
    if (ms > worstShortMs) worstShortMs = ms, worstShort = pattern;
    // The hostile pattern is also in the exclusion list, so a URL it matches goes back too.
    if (!returns) ++shortKept;
    ms = SlowestDecision(rules, longUrl, returns);
    longDecision.Add(ms);
    if (ms > worstLongMs) worstLongMs = ms, worstLong = pattern;
    if (!returns) ++longKept;
    ++patterns;
  }
  std::printf("hostile URL patterns: %d, each in both lists beside *://intranet.example/*\n", patterns);
  std::printf("  compile both lists     median %8.3f ms  worst %8.3f ms\n", compile.Median(), compile.Worst());
  std::printf("  decision, %5zu-char URL median %8.3f ms  worst %8.3f ms  (%s)  stayed: %d of %d\n", shortUrl.size(),
              shortDecision.Median(), shortDecision.Worst(), Shown(worstShort).c_str(), shortKept, patterns);
  std::printf("  decision, 2 MB URL      median %8.3f ms  worst %8.3f ms  (%s)  stayed: %d of %d\n",
              longDecision.Median(), longDecision.Worst(), Shown(worstLong).c_str(), longKept, patterns);
}

bool LibraryMatchesAny(const std::wstring& url, const std::vector<std::wstring>& expressions) {
  for (const std::wstring& expression : expressions) {
    if (LibraryMatchesWhole(url, expression)) return true;
  }
  return false;
}

void OrdinaryPatterns() {
  Json::Value autoList(Json::arrayValue);
  std::vector<std::wstring> expressions;
  for (int i = 0; i < 40; ++i) {
    std::string host = "app" + std::to_string(i) + ".corp.example";
    std::string pattern = i % 4 == 0   ? "*://" + host + "/*"
                          : i % 4 == 1 ? "http*://" + host + "/portal/*"
                          : i % 4 == 2 ? "r/https?://" + host + "/(app|admin)/.*"
                                       : "*" + host + "*";
    autoList.append(pattern);
    expressions.push_back(PatternExpression(WidenUtf8(pattern)));
  }
  UrlRules rules = RulesWith(autoList, Json::Value(Json::arrayValue));
  std::vector<std::wstring> urls;
  for (int i = 0; i < 200; ++i) {
    urls.push_back(L"https://app" + std::to_wstring(i % 60) + L".corp.example/portal/page" + std::to_wstring(i) +
                   L"?session=0123456789abcdef&view=full");
  }
  for (const std::wstring& url : urls) rules.ShouldReturnToChrome(url);  // states built once
  Clock::time_point start = Clock::now();
  int kept = 0;
  for (int round = 0; round < 50; ++round) {
    for (const std::wstring& url : urls) kept += rules.ShouldReturnToChrome(url) ? 0 : 1;
  }
  double automaton = MillisecondsSince(start) / (50.0 * urls.size());
  start = Clock::now();
  int libraryKept = 0;
  for (const std::wstring& url : urls) libraryKept += LibraryMatchesAny(url, expressions) ? 1 : 0;
  double library = MillisecondsSince(start) / urls.size();
  std::printf("ordinary patterns: 40 in the auto list, %zu URLs of about 80 chars\n", urls.size());
  std::printf("  decision  automaton %8.4f ms   library matcher, compiled per decision as before %8.4f ms  (kept %d / %d)\n",
              automaton, library, kept / 50, libraryKept);
}

// A site list as an organisation keeps it: thousands of hosts that share a
// prefix, which the first URL's states must read for all of them at once.
void SiteList() {
  Json::Value autoList(Json::arrayValue);
  for (int i = 0; i < 15000; ++i) {
    autoList.append("https://intranet-" + std::to_string(i) + ".example.test/legacy/application/path/page-" +
                    std::to_string(i) + ".aspx");
  }
  Options options = OptionsWith(autoList, Json::Value(Json::arrayValue));
  Clock::time_point start = Clock::now();
  UrlRules rules = UrlRulesOf(options);
  double compile = MillisecondsSince(start);
  std::printf("site list: 15000 patterns (about 1 MB), compiled in %.1f ms (%zu not used)\n", compile,
              rules.Unused().Count());
  for (int i = 0; i < 3; ++i) {
    std::wstring url = L"https://intranet-" + std::to_wstring(1234 + i) + L".example.test/legacy/application/path/page-" +
                       std::to_wstring(1234 + i) + L".aspx";
    start = Clock::now();
    bool returns = rules.ShouldReturnToChrome(url);
    std::printf("  decision %d %8.3f ms (%s)\n", i + 1, MillisecondsSince(start), returns ? "returns" : "stays");
  }
}

// The largest OPTIONS a frame can carry: 64 MiB of 1 KiB patterns.
void LargestList() {
  Json::Value autoList(Json::arrayValue);
  for (int i = 0; i < 64 * 1024 - 64; ++i) {
    std::string pattern = "http://bench.invalid/" + std::to_string(i) + "/";
    pattern.append(1024 - pattern.size(), 'a' + static_cast<char>(i % 26));
    autoList.append(pattern);
  }
  Options options = OptionsWith(autoList, Json::Value(Json::arrayValue));
  Clock::time_point start = Clock::now();
  UrlRules rules = UrlRulesOf(options);
  double compile = MillisecondsSince(start);
  start = Clock::now();
  bool returns = rules.ShouldReturnToChrome(L"http://bench.invalid/100/" + std::wstring(999, L'w'));
  std::printf("largest list: %u patterns of 1 KiB, compiled in %.1f ms (%zu not used); first decision %.2f ms (%s)\n",
              autoList.size(), compile, rules.Unused().Count(), MillisecondsSince(start),
              returns ? "returns" : "stays");
}

struct Decisions {
  Figures host, reference;
  int wrong = 0, refused = 0, count = 0;
};

// Decides `urls` with the host's rules and with RE2, timing each, and counts
// where they disagree.
void Decide(UrlRules& rules, const Re2Reference& re2, const std::vector<std::string>& urls, Decisions& into) {
  for (const std::string& url : urls) {
    std::wstring wide = WidenUtf8(url);
    Clock::time_point start = Clock::now();
    bool inList = !rules.ShouldReturnToChrome(wide);
    into.host.Add(MillisecondsSince(start));
    start = Clock::now();
    int reference = re2.Matches(url);
    into.reference.Add(MillisecondsSince(start));
    if (reference < 0) ++into.refused;
    if (reference >= 0 && inList != (reference == 1)) ++into.wrong;
    ++into.count;
  }
}

std::vector<std::string> SiteUrls(int patterns, int count, size_t length, int offset) {
  std::vector<std::string> urls;
  for (int i = 0; i < count; ++i) {
    int index = (offset + i * 7919) % patterns;
    urls.push_back(RealisticUrl(index, i % 2 == 0, length));
  }
  return urls;
}

void PrintDecisions(const char* what, Decisions& d) {
  std::printf("  %-34s host median %8.4f worst %8.3f ms | RE2 median %8.4f worst %8.3f ms | %d URLs, %d disagree%s\n",
              what, d.host.Median(), d.host.Worst(), d.reference.Median(), d.reference.Worst(), d.count, d.wrong,
              d.refused ? (", RE2 refused " + std::to_string(d.refused)).c_str() : "");
}

// One site list in the auto list: compile, the first decision, later
// decisions on URLs of 100 characters and of 64 KiB, beside RE2::Set.
void SiteListRow(int count) {
  std::vector<std::string> patterns = RealisticPatterns(count);
  double before = ResidentMegabytes();
  Clock::time_point start = Clock::now();
  UrlRules rules = RulesWith(JsonList(patterns), Json::Value(Json::arrayValue));
  double compile = MillisecondsSince(start);
  double memory = ResidentMegabytes() - before;
  std::vector<std::string> expressions;
  for (const std::string& pattern : patterns) expressions.push_back(Ascii(PatternExpression(WidenUtf8(pattern))));
  before = ResidentMegabytes();
  start = Clock::now();
  Re2Reference re2(expressions);
  double re2Compile = MillisecondsSince(start);
  double re2Memory = ResidentMegabytes() - before;
  std::printf("site list: %zu patterns in the auto list (%zu not used)\n", patterns.size(), rules.Unused().Count());
  std::printf("  compile                            host %8.1f ms %6.1f MB | RE2 %8.1f ms %6.1f MB %s\n", compile,
              memory, re2Compile, re2Memory, re2.Error().c_str());
  Decisions first, later, again, firstLong, laterLong;
  Decide(rules, re2, SiteUrls(count, 1, 100, 1), first);
  Decide(rules, re2, SiteUrls(count, 400, 100, 2), later);
  Decide(rules, re2, SiteUrls(count, 400, 100, 2), again);
  Decide(rules, re2, SiteUrls(count, 1, 65536, 3), firstLong);
  Decide(rules, re2, SiteUrls(count, 40, 65536, 4), laterLong);
  before = ResidentMegabytes();
  PrintDecisions("first decision, 100 chars", first);
  PrintDecisions("later, new sites, 100 chars", later);
  PrintDecisions("the same URLs again", again);
  PrintDecisions("first 64 KiB decision", firstLong);
  PrintDecisions("later, new sites, 64 KiB", laterLong);
  std::printf("  memory after the decisions         %+6.1f MB since compiling (process %.0f MB)\n",
              ResidentMegabytes() - before + memory, ResidentMegabytes());
}

// The exclusion list must hold from the first navigation on.
void ExclusionListRow() {
  std::vector<std::string> exclusions = RealisticPatterns(2000);
  Json::Value autoList(Json::arrayValue);
  autoList.append("*");
  UrlRules rules = RulesWith(autoList, JsonList(exclusions));
  std::string url = RealisticUrl(417, true, 100);
  Clock::time_point start = Clock::now();
  bool first = rules.ShouldReturnToChrome(WidenUtf8(url));
  double firstMs = MillisecondsSince(start);
  std::string longUrl = RealisticUrl(418, true, 880);
  start = Clock::now();
  bool longOne = rules.ShouldReturnToChrome(WidenUtf8(longUrl));
  std::printf("exclusion list of %zu patterns: first navigation to an excluded host %s (%.3f ms); 880 chars %s (%.3f ms)\n",
              exclusions.size(), first ? "returns" : "STAYS", firstMs, longOne ? "returns" : "STAYS",
              MillisecondsSince(start));
}

// A 64 MiB OPTIONS of 1,000 classes of many ranges each (half in each list); and two of them in
// a list beside "r/.*a.{20}" on a URL of 100,000 characters.
std::string LargeClass(int seed, size_t bytes) {
  std::string pattern = "r/[";
  // Each its own set: the same one twice would be kept once.
  for (uint32_t unit = 0x400 + seed; pattern.size() + 4 < bytes && unit < 0xD800; unit += 2) {
    pattern += Utf8OfUnit(unit);
  }
  return pattern + "]";
}

void LargeClasses() {
  std::vector<std::string> patterns;
  for (int i = 0; i < 500; ++i) patterns.push_back(LargeClass(2 * i, 65000));
  double before = ResidentMegabytes();
  Clock::time_point start = Clock::now();
  UrlRules rules = RulesWith(JsonList(patterns), JsonList(patterns));
  double compile = MillisecondsSince(start);
  double memory = ResidentMegabytes() - before;
  std::wstring url = L"http://intranet.example/" + std::wstring(1000, L'\x404');
  start = Clock::now();
  bool returns = rules.ShouldReturnToChrome(url);
  std::printf("500 classes of about 25,000 ranges in each list (%.0f MiB): compiled in %.0f ms, %+.0f MB (%zu not used); "
              "decision %.2f ms (%s)\n",
              2 * 65000.0 * 500 / (1 << 20), compile, memory, rules.Unused().Count(), MillisecondsSince(start),
              returns ? "returns" : "stays");
  for (const char* hostile : {"r/.*a.{20}", "r/(?:[\u0400-\u04ff]|a)*a.{20}"}) {
    std::vector<std::string> list = {LargeClass(0, 65000), LargeClass(2, 65000), hostile};
    UrlRules mixed = RulesWith(JsonList(list), JsonList(list));
    std::wstring longUrl = L"http://intranet.example/";
    std::mt19937 random(5);
    while (longUrl.size() < 100000) longUrl += random() % 2 ? L'a' : L'\x401';
    start = Clock::now();
    returns = mixed.ShouldReturnToChrome(longUrl);
    std::printf("  two such classes and %s, 100,000-char URL: %.2f ms (%s)\n", hostile, MillisecondsSince(start),
                returns ? "returns" : "stays");
  }
}

#ifdef VANTOLO_HAVE_PATTERN_SET
// Steps against time: the budget is set from the slowest nanoseconds per
// step met over ordinary and hostile lists.
void Calibration(const Json::Value& corpus) {
  std::vector<std::vector<std::string>> lists = {RealisticPatterns(30000), RealisticPatterns(2000)};
  for (const Json::Value& entry : corpus) {
    if (entry.isString() && entry.asString().find(' ') != std::string::npos) continue;
    lists.push_back({PatternOf(entry)});
  }
  lists.push_back({"r/(a|b)*a(a|b){20}", "r/y|(?:x{600}){100}"});
  std::wstring hostileUrl = L"http://intranet.example/";
  std::mt19937 random(3);
  while (hostileUrl.size() < 65536) hostileUrl += L"ab/="[random() % 64 == 0 ? 2 + random() % 2 : random() % 2];
  double worst = 0, total = 0;
  uint64_t steps = 0;
  std::string worstList;
  for (const std::vector<std::string>& list : lists) {
    for (const std::wstring& url : {WidenUtf8(RealisticUrl(5, true, 100)), WidenUtf8(RealisticUrl(6, false, 65536)), hostileUrl}) {
      // The fastest of three fresh runs: the others met a busy machine.
      double ns = 1e300;
      uint64_t spent = 0;
      for (int run = 0; run < 3; ++run) {
        UrlPatternSet set;
        for (const std::string& pattern : list) set.Add(PatternExpression(WidenUtf8(pattern)), 65536);
        set.Seal();
        uint64_t budget = uint64_t(1) << 40;
        Clock::time_point start = Clock::now();
        set.MatchesWhole(url, budget);
        ns = std::min(ns, MillisecondsSince(start) * 1e6);
        spent = (uint64_t(1) << 40) - budget;
      }
      if (spent < 100000) continue;  // too short to time
      steps += spent;
      total += ns;
      if (ns / spent > worst) worst = ns / spent, worstList = list[0];
    }
  }
  std::printf("calibration: %.2f ns per step on average, %.2f at worst (%s); budget %llu steps = %.1f ms at worst\n",
              total / steps, worst, Shown(worstList).c_str(), static_cast<unsigned long long>(LIST_CHECK_BUDGET),
              LIST_CHECK_BUDGET * worst / 1e6);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::string only = argc == 3 ? argv[2] : "";
  if (argc != 2 && only != "--kinds" && only != "--compile") {
    std::fprintf(stderr, "usage: vantolo-url-bench CORPUS.json [--kinds | --compile]\n");
    return 2;
  }
  std::ifstream file(argv[1]);
  std::stringstream text;
  text << file.rdbuf();
  Json::Value corpus;
  if (!Json::Reader().parse(text.str(), corpus) || !corpus.isArray()) {
    std::fprintf(stderr, "vantolo-url-bench: %s is not a JSON array\n", argv[1]);
    return 2;
  }
  LargeRepeatedClassCompile();
  if (only == "--compile") return 0;
  PerCharacterSpeed();
  KindRows();
  if (only == "--kinds") return 0;
#ifdef VANTOLO_HAVE_PATTERN_SET
  Calibration(corpus);
#endif
  if (!Re2Reference::Available()) std::printf("RE2 was not found at build time: no reference figures\n");
  for (int count : {40, 2000, 30000}) SiteListRow(count);
  ExclusionListRow();
  HostileCorpus(corpus);
  LargeClasses();
  OrdinaryPatterns();
  SiteList();
  LargestList();
  return 0;
}
