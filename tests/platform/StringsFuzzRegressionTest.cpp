/*
 * Feeds the strings fuzz entry point the seed corpus named "strings", every input of up to two
 * bytes, and mutated seeds. The entry point's return value is not checked, so a test fails only if
 * a call brings the run down.
 */
#include <gtest/gtest.h>

#include "quellora/Bytes.h"
#include "testing/support/FuzzRegression.h"

extern "C" int quelloraStringsFuzzOneInput(const uint8_t* data, size_t size);

namespace Quellora {
namespace {

void feed(const Bytes& input) { quelloraStringsFuzzOneInput(input.data(), input.size()); }

auto seedCorpus() { return testing::fuzzSeeds("strings"); }

TEST(StringsFuzzRegressionTest, SeedCorpusRunsClean) {
  auto seeds = seedCorpus();
  // An empty corpus would let the seed test pass without feeding anything.
  ASSERT_FALSE(seeds.empty());
  for (const auto& [name, seed] : seeds) feed(seed);
}

TEST(StringsFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) { testing::feedShortInputs(feed); }

TEST(StringsFuzzRegressionTest, MutatedSeedsRunClean) { testing::feedMutatedSeeds(seedCorpus(), feed); }

}  // namespace
}  // namespace Quellora
