#include "tools/url_bench/list_kinds.h"

#include <cstdint>

namespace {

struct Random {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  int Int(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// A made-up site name, different for each index.
std::string Name(int index) {
  static const char* const SYLLABLES[] = {"ka", "lo", "mi", "ne", "pu", "ra", "si", "to", "vo", "ze", "bri", "dan",
                                          "fel", "gor", "hun", "jas"};
  std::string name;
  uint32_t n = static_cast<uint32_t>(index) * 2654435761u % 1000003u + 16;
  while (n > 0) {
    name += SYLLABLES[n % 16];
    n /= 16;
  }
  return name + std::to_string(index % 97);
}

std::string Query(Random& random, size_t length) {
  std::string text;
  while (text.size() < length) text += "abcdefghijklmnopqrstuvwxyz0123456789&=_-/"[random.Int(41)];
  return text;
}

// Classes, counts and what follows vary; no run of fixed characters.
const char* const NO_LITERAL_AFTER[][2] = {{"", ""}, {"[/?]", "/"}, {"[-_]", "_"}, {"[=&]", "="},
                                           {"\\d", "7"}, {"[^/]", "~"}, {"[.]", "."}};
struct NoLiteral {
  char first, last;
  int letters, digits, after, tail;
};
NoLiteral NoLiteralOf(int i) {
  char first = static_cast<char>('a' + i % 20);
  return {first, static_cast<char>(first + 2 + i / 20 % 6), 2 + i / 120 % 4, 1 + i / 480 % 4, i / 1920 % 7,
          1 + i / 13440 % 3};
}

std::string Pattern(ListKind kind, int i) {
  std::string n = std::to_string(i);
  switch (kind) {
    case ListKind::HostWildcards:
      return i % 2 ? "*://*." + Name(i) + ".example.com/*" : "https://" + Name(i) + ".corp.example/*";
    case ListKind::PathsUnderOneHost:
      return "https://sharepoint.corp.example.com/sites/team" + n + "/*";
    case ListKind::Alternations:
      return "r/https?://([a-z0-9-]+\\.)*(" + Name(i) + "|" + Name(i + 1000000) + ")\\.com/.*";
    case ListKind::WithoutLiteral: {
      NoLiteral p = NoLiteralOf(i);
      return "r/.*[" + std::string(1, p.first) + "-" + std::string(1, p.last) + "]{" + std::to_string(p.letters) + "}\\d{" +
             std::to_string(p.digits) + "}" + NO_LITERAL_AFTER[p.after][0] + "[a-z]{" + std::to_string(p.tail) + "}.*";
    }
    case ListKind::LookAroundsUnderOneHost:
      return i % 2 ? "r/https://portal\\.corp\\.example\\.com/(?!admin/)app" + n + "/.*"
                   : "r/https://portal\\.corp\\.example\\.com/(?=[a-z]+" + n + "/).*(?<!\\.exe)";
  }
  return "";
}

std::string Url(ListKind kind, int i, bool listed, Random& random) {
  std::string n = std::to_string(i);
  std::string tail = Query(random, 20 + random.Int(60));
  switch (kind) {
    case ListKind::HostWildcards:
      if (!listed) return "https://www." + Name(i) + "x.example.com/" + tail;
      return i % 2 ? "https://www." + Name(i) + ".example.com/" + tail : "https://" + Name(i) + ".corp.example/" + tail;
    case ListKind::PathsUnderOneHost:
      return "https://sharepoint.corp.example.com/sites/team" + n + (listed ? "/" : "x/") + "home.aspx?" + tail;
    case ListKind::Alternations:
      return "https://www." + (listed ? Name(i + (i % 3 ? 0 : 1000000)) : Name(i) + "q") + ".com/" + tail;
    case ListKind::WithoutLiteral: {
      NoLiteral p = NoLiteralOf(i);
      std::string core = std::string(p.letters, p.first) + std::string(p.digits, '5') + NO_LITERAL_AFTER[p.after][1] +
                         std::string(p.tail, 'q');
      // Unlisted: a capital where the class wants a letter of it.
      if (!listed) core[0] = 'Z';
      return "https://www.example.com/" + Query(random, 10) + "/" + core + "/" + std::to_string(i % 10);
    }
    case ListKind::LookAroundsUnderOneHost:
      if (i % 2) return "https://portal.corp.example.com/" + std::string(listed ? "" : "admin/") + "app" + n + "/" + tail;
      return "https://portal.corp.example.com/abc" + n + "/" + tail + (listed ? ".html" : ".exe");
  }
  return "";
}

const char* KindName(ListKind kind) {
  switch (kind) {
    case ListKind::HostWildcards: return "host wildcards";
    case ListKind::PathsUnderOneHost: return "paths under one host";
    case ListKind::Alternations: return "alternations";
    case ListKind::WithoutLiteral: return "no literal";
    case ListKind::LookAroundsUnderOneHost: return "look-arounds";
  }
  return "";
}

}  // namespace

KindList MakeKindList(ListKind kind, int count, int urls) {
  KindList list{KindName(kind), {}, {}};
  for (int i = 0; i < count; ++i) list.patterns.push_back(Pattern(kind, i));
  Random random{static_cast<uint64_t>(count) * 31 + static_cast<uint64_t>(kind)};
  for (int u = 0; u < urls; ++u) list.urls.push_back(Url(kind, random.Int(count), u % 2 == 0, random));
  return list;
}
