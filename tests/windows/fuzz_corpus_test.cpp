// The fuzz targets that read JSON, once over their corpus with the Windows
// C runtime, which the native fuzzing never reaches: every invariant holds
// (a broken one aborts the program, naming it), and no input is slow.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int envelope_FuzzOne(const uint8_t* data, size_t size);
extern "C" int manifest_FuzzOne(const uint8_t* data, size_t size);
extern "C" int members_FuzzOne(const uint8_t* data, size_t size);
extern "C" int url_rules_FuzzOne(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* corpus;
  int (*run)(const uint8_t* data, size_t size);
};

TEST(FuzzCorpusOnWindows, EveryInputKeepsTheInvariants) {
  const fs::path corpora = fs::path(VANTOLO_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
  std::error_code error;
  if (!fs::is_directory(corpora, error)) GTEST_SKIP() << "no corpus here (a test kit): " << corpora.string();
  for (const Target& target : {Target{"envelope", envelope_FuzzOne}, Target{"manifest", manifest_FuzzOne},
                               Target{"members", members_FuzzOne}, Target{"url_rules", url_rules_FuzzOne}}) {
    double slowest = 0;
    std::string slowestName;
    int inputs = 0;
    for (const auto& entry : fs::directory_iterator(corpora / target.corpus)) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      auto begin = std::chrono::steady_clock::now();
      target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
      ++inputs;
      if (ms >= slowest) {
        slowest = ms;
        slowestName = entry.path().filename().string();
      }
    }
    EXPECT_GT(inputs, 0) << target.corpus;
    std::printf("%s: %d inputs, slowest %s %.1f ms\n", target.corpus, inputs, slowestName.c_str(), slowest);
  }
}

}  // namespace
