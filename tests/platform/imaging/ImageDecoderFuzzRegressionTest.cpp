#include <gtest/gtest.h>

#include "platform/imaging/ImageCodec.h"
#include "testing/support/FuzzRegression.h"

extern "C" int quelloraImageFuzzOneInput(const uint8_t* data, size_t size);

// The picture decoder's fuzz entry over its seed corpus, short inputs and mutations.
namespace Quellora {
namespace {

void feed(const Bytes& input) { quelloraImageFuzzOneInput(input.data(), input.size()); }

auto seedCorpus() { return testing::fuzzSeeds("image"); }

TEST(ImageDecoderFuzzRegressionTest, SeedsDecodeOrAreRefusedAsBombsAndRunClean) {
  using platform::imaging::ImageCodec;
  const auto seeds = seedCorpus();
  ASSERT_GE(seeds.size(), 9u);
  for (const auto& [name, seed] : seeds) {
    EXPECT_EQ(ImageCodec::decode(seed, ImageCodec::cameraFrameBudget).has_value(), !name.starts_with("bomb-")) << name;
    feed(seed);
  }
}

TEST(ImageDecoderFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) { testing::feedShortInputs(feed); }

TEST(ImageDecoderFuzzRegressionTest, MutatedSeedsRunClean) { testing::feedMutatedSeeds(seedCorpus(), feed); }

}  // namespace
}  // namespace Quellora
