#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "platform/log/OSLog.h"
#include "quellora/Bytes.h"

extern "C" int quelloraApduFuzzOneInput(const uint8_t* data, size_t size);

// The APDU fuzz entry over its seed corpus, every short input and mutations.
namespace Quellora {
namespace {

namespace fs = std::filesystem;

class ApduFuzzRegressionTest : public ::testing::Test {
 protected:
  // The entry logs every step; keep the output readable.
  void SetUp() override { previous_ = platform::OSLog::setSink([](const platform::OSLogRecord&) {}); }
  void TearDown() override { platform::OSLog::setSink(previous_); }

  static std::vector<Bytes> seedCorpus() {
    std::vector<Bytes> seeds;
    for (const auto& entry : fs::directory_iterator(fs::path(QUELLORA_FUZZ_CORPUS_DIR) / "apdu")) {
      std::ifstream file(entry.path(), std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return seeds;
  }
  static void feed(const Bytes& input) { quelloraApduFuzzOneInput(input.data(), input.size()); }

 private:
  platform::OSLog::Sink previous_;
};

TEST_F(ApduFuzzRegressionTest, SeedCorpusRunsClean) {
  auto seeds = seedCorpus();
  ASSERT_GE(seeds.size(), 8u);
  for (const Bytes& seed : seeds) feed(seed);
}

TEST_F(ApduFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) {
  feed(Bytes{});
  for (int a = 0; a < 256; ++a) {
    feed(Bytes{static_cast<uint8_t>(a)});
    for (int b = 0; b < 256; ++b) feed(Bytes{static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
  }
}

// Deterministic mutations of the seeds: changed, dropped and appended bytes.
TEST_F(ApduFuzzRegressionTest, MutatedSeedsRunClean) {
  std::mt19937 random(9303);
  auto seeds = seedCorpus();
  for (int round = 0; round < 20000; ++round) {
    Bytes input = seeds[random() % seeds.size()];
    int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
      switch (random() % 3) {
        case 0:
          if (!input.empty()) input[random() % input.size()] = static_cast<uint8_t>(random());
          break;
        case 1:
          if (!input.empty()) input.resize(random() % input.size());
          break;
        default: input.push_back(static_cast<uint8_t>(random())); break;
      }
    }
    feed(input);
  }
}

}  // namespace
}  // namespace Quellora
