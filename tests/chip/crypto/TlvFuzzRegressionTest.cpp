#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "quellora/Bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace Quellora {
namespace {

namespace fs = std::filesystem;

std::vector<Bytes> seedCorpus() {
  std::vector<Bytes> seeds;
  for (const auto& entry : fs::directory_iterator(fs::path(QUELLORA_FUZZ_CORPUS_DIR) / "tlv")) {
    std::ifstream file(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return seeds;
}

void feed(const Bytes& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

TEST(TlvFuzzRegressionTest, SeedCorpusRunsClean) {
  auto seeds = seedCorpus();
  ASSERT_FALSE(seeds.empty());
  for (const Bytes& seed : seeds) feed(seed);
}

TEST(TlvFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) {
  feed(Bytes{});
  for (int a = 0; a < 256; ++a) {
    feed(Bytes{static_cast<uint8_t>(a)});
    for (int b = 0; b < 256; ++b) feed(Bytes{static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
  }
}

// Deterministic mutations of the seeds: flipped, dropped and appended bytes.
TEST(TlvFuzzRegressionTest, MutatedSeedsRunClean) {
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
