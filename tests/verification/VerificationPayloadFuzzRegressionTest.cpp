#include <gtest/gtest.h>

#include "quellora/Bytes.h"
#include "testing/support/FuzzRegression.h"

extern "C" int quelloraPayloadFuzzOneInput(const uint8_t* data, size_t size);

// The payload fuzz entry over its seed corpus, every short input and mutations.
namespace Quellora {
namespace {

void feed(const Bytes& input) { quelloraPayloadFuzzOneInput(input.data(), input.size()); }

auto seedCorpus() { return testing::fuzzSeeds("payload"); }

TEST(VerificationPayloadFuzzRegressionTest, SeedsRunClean) {
  const auto seeds = seedCorpus();
  ASSERT_GE(seeds.size(), 5u);
  for (const auto& [name, seed] : seeds) feed(seed);
}

TEST(VerificationPayloadFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) { testing::feedShortInputs(feed); }

TEST(VerificationPayloadFuzzRegressionTest, MutatedSeedsRunClean) { testing::feedMutatedSeeds(seedCorpus(), feed, 5000); }

}  // namespace
}  // namespace Quellora
