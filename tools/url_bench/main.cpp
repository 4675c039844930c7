// Times the URL rules' decisions: every pattern of a hostile corpus beside an
// ordinary one, on a short URL and on one of 2 MB; and a list of ordinary
// patterns on ordinary URLs, beside the library matcher that decided before.
// Prints figures; asserts nothing.
//   vantolo-url-bench CORPUS.json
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

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantolo-url-bench CORPUS.json\n");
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
  HostileCorpus(corpus);
  OrdinaryPatterns();
  SiteList();
  LargestList();
  return 0;
}
