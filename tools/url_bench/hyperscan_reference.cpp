/*
 * Wraps a Hyperscan block-mode database built once in the constructor from every expression, each
 * anchored so it must span the whole URL, with the expression's index as its id. A scratch area is
 * allocated next to it and freed with it in the destructor. Matches scans one URL and stops at the
 * first hit. Any compile or scratch failure is kept in error_, and from then on Matches returns
 * -1. Built without VANTOLO_HAVE_HYPERSCAN, the class keeps only that error text, and every call
 * reports -1.
 */
#include "tools/url_bench/hyperscan_reference.h"

#ifdef VANTOLO_HAVE_HYPERSCAN
#include <hs/hs.h>

struct HyperscanReference::Compiled {
  hs_database_t* database = nullptr;
  hs_scratch_t* scratch = nullptr;
};

HyperscanReference::HyperscanReference(const std::vector<std::string>& expressions) : compiled_(new Compiled) {
  std::vector<std::string> anchored;
  std::vector<const char*> texts;
  std::vector<unsigned> flags, ids;
  anchored.reserve(expressions.size());
  for (const std::string& expression : expressions) {
    // Anchoring at both ends turns Hyperscan's "matches somewhere" into "matches the whole URL",
    // as the other engines decide.
    anchored.push_back("^(?:" + expression + ")$");
    // The reserve above keeps anchored from reallocating, so the c_str pointers gathered here stay
    // valid until hs_compile_multi reads them.
    texts.push_back(anchored.back().c_str());
    // SINGLEMATCH reports each id at most once per scan; ALLOWEMPTY lets an expression that can
    // match the empty string compile instead of being refused.
    flags.push_back(HS_FLAG_SINGLEMATCH | HS_FLAG_ALLOWEMPTY);
    ids.push_back(static_cast<unsigned>(ids.size()));
  }
  hs_compile_error_t* error = nullptr;
  if (hs_compile_multi(texts.data(), flags.data(), ids.data(), static_cast<unsigned>(texts.size()), HS_MODE_BLOCK,
                       nullptr, &compiled_->database, &error) != HS_SUCCESS) {
    // One bad expression fails the whole multi-compile, so the list gets no database at all.
    error_ = std::string("refused: ") + (error && error->message ? error->message : "?");
    hs_free_compile_error(error);
    return;
  }
  if (hs_alloc_scratch(compiled_->database, &compiled_->scratch) != HS_SUCCESS) error_ = "no scratch";
}

HyperscanReference::~HyperscanReference() {
  if (compiled_->scratch) hs_free_scratch(compiled_->scratch);
  if (compiled_->database) hs_free_database(compiled_->database);
  delete compiled_;
}

bool HyperscanReference::Available() { return true; }

int HyperscanReference::Matches(const std::string& url) const {
  if (!error_.empty()) return -1;
  bool matched = false;
  auto onMatch = [](unsigned, unsigned long long, unsigned long long, unsigned, void* context) -> int {
    *static_cast<bool*>(context) = true;
    // A nonzero return stops the scan; hs_scan then reports HS_SCAN_TERMINATED, which the check
    // below treats as success.
    return 1;  // one is enough
  };
  hs_error_t result = hs_scan(compiled_->database, url.data(), static_cast<unsigned>(url.size()), 0,
                              compiled_->scratch, onMatch, &matched);
  if (result != HS_SUCCESS && result != HS_SCAN_TERMINATED) return -1;
  return matched ? 1 : 0;
}
#else
struct HyperscanReference::Compiled {};
HyperscanReference::HyperscanReference(const std::vector<std::string>&)
    : error_("Hyperscan was not found at build time") {}
HyperscanReference::~HyperscanReference() = default;
bool HyperscanReference::Available() { return false; }
int HyperscanReference::Matches(const std::string&) const { return -1; }
#endif
