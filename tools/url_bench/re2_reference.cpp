#include "tools/url_bench/re2_reference.h"

#ifdef VANTOLO_HAVE_RE2
#include <re2/re2.h>
#include <re2/set.h>

struct Re2Reference::Compiled {
  Compiled() : set(Options(), RE2::ANCHOR_BOTH) {}
  static RE2::Options Options() {
    RE2::Options options;
    options.set_log_errors(false);
    // The default 8 MB cannot hold the DFA of a list of thousands.
    options.set_max_mem(int64_t(1) << 30);
    return options;
  }
  RE2::Set set;
};

Re2Reference::Re2Reference(const std::vector<std::string>& expressions) : compiled_(std::make_unique<Compiled>()) {
  for (const std::string& expression : expressions) {
    std::string error;
    if (compiled_->set.Add(expression, &error) < 0) {
      error_ = "cannot add " + expression + ": " + error;
      return;
    }
  }
  if (!compiled_->set.Compile()) error_ = "cannot compile the set";
}

bool Re2Reference::Available() { return true; }

int Re2Reference::Matches(const std::string& url) const {
  if (!error_.empty()) return -1;
  RE2::Set::ErrorInfo info;
  bool matches = compiled_->set.Match(url, nullptr, &info);
  if (!matches && info.kind != RE2::Set::kNoError) return -1;
  return matches ? 1 : 0;
}
#else
struct Re2Reference::Compiled {};
Re2Reference::Re2Reference(const std::vector<std::string>&) : error_("RE2 was not found at build time") {}
bool Re2Reference::Available() { return false; }
int Re2Reference::Matches(const std::string&) const { return -1; }
#endif

Re2Reference::~Re2Reference() = default;
