#include <gtest/gtest.h>

#include "platform/imaging/ImageCodec.h"
#include "testing/support/FuzzRegression.h"

extern "C" int quelloraImageFuzzOneInput(const uint8_t* data, size_t size);

// The picture decoder's fuzz entry over its seed corpus, short inputs and mutations.
namespace Quellora {
namespace {

void feed(const Bytes& input) { quelloraImageFuzzOneInput(input.data(), input.size()); }

auto seedCorpus() { return testing::fuzzSeeds("image"); }

// Seeds named "bomb-" (oversized) or "foreign-" (meant for another reader) are refused.
TEST(ImageDecoderFuzzRegressionTest, SeedsDecodeOrAreRefusedAndRunClean) {
  using platform::imaging::ImageCodec;
  const auto seeds = seedCorpus();
  ASSERT_GE(seeds.size(), 10u);
  for (const auto& [name, seed] : seeds) {
    const bool refused = name.starts_with("bomb-") || name.starts_with("foreign-");
    EXPECT_EQ(ImageCodec::decode(seed, ImageCodec::cameraFrameBudget).has_value(), !refused) << name;
    feed(seed);
  }
}

TEST(ImageDecoderFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) { testing::feedShortInputs(feed); }

TEST(ImageDecoderFuzzRegressionTest, MutatedSeedsRunClean) { testing::feedMutatedSeeds(seedCorpus(), feed); }

}  // namespace
}  // namespace Quellora
