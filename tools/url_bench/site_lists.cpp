#include "tools/url_bench/site_lists.h"

namespace {

const int KINDS = 8;

}  // namespace

std::vector<std::string> RealisticPatterns(int count) {
  std::vector<std::string> patterns;
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    switch (i % KINDS) {
      case 0: patterns.push_back("*://*.host" + n + ".example/*"); break;
      case 1: patterns.push_back("https://app" + n + ".corp.example/*"); break;
      case 2: patterns.push_back("http://intranet-" + n + ".example.test:8080/legacy/*"); break;
      case 3: patterns.push_back("*://portal" + n + ".example.org/app/page.aspx?id=*"); break;
      case 4: patterns.push_back("r/https?://(www\\.)?site" + n + "\\.example\\.net/(app|admin)/.*"); break;
      case 5: patterns.push_back("*://10." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) + ".7/*"); break;
      case 6: patterns.push_back("r/.*\\.cdn" + n + "\\.example\\.com(:\\d+)?/.*"); break;
      default: patterns.push_back("http://host" + n + ".example/*"); break;
    }
  }
  // A few that name no site: every URL meets them.
  if (count >= 40) {
    patterns.push_back("r/[a-z]+://(intranet|extranet)\\d*/.*");
    patterns.push_back("*.pdf");
  }
  return patterns;
}

std::string RealisticUrl(int index, bool inList, size_t length) {
  std::string n = std::to_string(index);
  std::string url;
  // A URL not in the list names a site that no pattern names.
  if (!inList) n = "x" + n;
  switch (index % KINDS) {
    case 0: url = "https://www.host" + n + ".example/index.html"; break;
    case 1: url = "https://app" + n + ".corp.example/dashboard/view"; break;
    case 2: url = "http://intranet-" + n + ".example.test:8080/legacy/form.asp"; break;
    case 3: url = "https://portal" + n + ".example.org/app/page.aspx?id=42"; break;
    case 4: url = "https://www.site" + n + ".example.net/admin/users"; break;
    case 5: url = inList ? "http://10." + std::to_string(index / 256 % 256) + "." + std::to_string(index % 256) + ".7/status"
                         : "http://10.1.2.8/status";
      break;
    case 6: url = "https://static.cdn" + n + ".example.com:443/lib/app.js"; break;
    default: url = "http://host" + n + ".example/start"; break;
  }
  url += url.find('?') == std::string::npos ? "?session=" : "&session=";
  unsigned seed = static_cast<unsigned>(index) * 2654435761u;
  while (url.size() < length) {
    seed = seed * 1103515245u + 12345u;
    url += "abcdefghijklmnopqrstuvwxyz0123456789&=_-"[(seed >> 16) % 40];
  }
  return url;
}
