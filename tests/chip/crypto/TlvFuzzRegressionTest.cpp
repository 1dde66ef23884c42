/*
 * Runs the TLV fuzz entry point over the stored "tlv" seed corpus, over every input of up to two
 * bytes, and over deterministic mutations of the seeds. No test checks a result, so each one
 * passes as long as no input crashes or aborts the entry point.
 */
#include <gtest/gtest.h>

#include "quellora/Bytes.h"
#include "testing/support/FuzzRegression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace Quellora {
namespace {

void feed(const Bytes& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

auto seedCorpus() { return testing::fuzzSeeds("tlv"); }

TEST(TlvFuzzRegressionTest, SeedCorpusRunsClean) {
  auto seeds = seedCorpus();
  // An empty corpus would let the loop pass without feeding anything, so the test fails in that
  // case instead.
  ASSERT_FALSE(seeds.empty());
  for (const auto& [name, seed] : seeds) feed(seed);
}

TEST(TlvFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) { testing::feedShortInputs(feed); }

// Deterministic mutations of the seeds: flipped, dropped and appended bytes.
TEST(TlvFuzzRegressionTest, MutatedSeedsRunClean) { testing::feedMutatedSeeds(seedCorpus(), feed); }

}  // namespace
}  // namespace Quellora
