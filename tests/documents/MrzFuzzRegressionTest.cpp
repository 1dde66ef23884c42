/*
 * Replays the MRZ fuzz entry point on the stored seed corpus, on every input of up to two bytes,
 * and on 3000 mutations of the seeds. Each test passes when every call returns, because feed
 * discards the result.
 */
#include <gtest/gtest.h>

#include "quellora/Bytes.h"
#include "testing/support/FuzzRegression.h"

extern "C" int quelloraMrzFuzzOneInput(const uint8_t* data, size_t size);

namespace Quellora {
namespace {

void feed(const Bytes& input) { quelloraMrzFuzzOneInput(input.data(), input.size()); }

auto seedCorpus() { return testing::fuzzSeeds("mrz"); }

TEST(MrzFuzzRegressionTest, SeedCorpusRunsClean) {
  auto seeds = seedCorpus();
  // An empty corpus would let the loop below pass without feeding anything, so the test fails
  // first.
  ASSERT_FALSE(seeds.empty());
  for (const auto& [name, seed] : seeds) feed(seed);
}

TEST(MrzFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) { testing::feedShortInputs(feed); }

TEST(MrzFuzzRegressionTest, MutatedSeedsRunClean) { testing::feedMutatedSeeds(seedCorpus(), feed, 3000); }

}  // namespace
}  // namespace Quellora
