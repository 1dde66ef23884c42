/*
 * Replays the AAMVA fuzz entry point as ordinary unit tests: the named seed corpus, every input of
 * up to two bytes, and 3000 mutated seeds. A test passes when each call returns.
 */
#include <gtest/gtest.h>

#include "quellora/Bytes.h"
#include "testing/support/FuzzRegression.h"

extern "C" int quelloraAamvaFuzzOneInput(const uint8_t* data, size_t size);

namespace Quellora {
namespace {

void feed(const Bytes& input) { quelloraAamvaFuzzOneInput(input.data(), input.size()); }

auto seedCorpus() { return testing::fuzzSeeds("aamva"); }

TEST(AamvaFuzzRegressionTest, SeedCorpusRunsClean) {
  auto seeds = seedCorpus();
  // An empty corpus would let the loop below pass without feeding anything.
  ASSERT_FALSE(seeds.empty());
  for (const auto& [name, seed] : seeds) feed(seed);
}

TEST(AamvaFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) { testing::feedShortInputs(feed); }

TEST(AamvaFuzzRegressionTest, MutatedSeedsRunClean) { testing::feedMutatedSeeds(seedCorpus(), feed, 3000); }

}  // namespace
}  // namespace Quellora
