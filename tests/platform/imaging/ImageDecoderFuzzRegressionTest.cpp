#include <gtest/gtest.h>

#include "platform/imaging/ImageCodec.h"
#include "testing/support/FuzzRegression.h"
#include "testing/support/LogCapture.h"

extern "C" int quelloraImageFuzzOneInput(const uint8_t* data, size_t size);

// The picture decoder's fuzz entry over its seed corpus, short inputs and
// mutations. A refused input logs one line that says why; a decoded one none.
namespace Quellora {
namespace {

using platform::imaging::ImageCodec;

void feed(const Bytes& input) { quelloraImageFuzzOneInput(input.data(), input.size()); }

// The input through the fuzz entry, and once more, its lines counted; whether it decoded.
bool feedAndCountLines(testing::LogCapture& log, const Bytes& input) {
  feed(input);
  log.clear();
  const bool decoded = ImageCodec::decode(input, ImageCodec::cameraFrameBudget).has_value();
  const auto lines = log.messages("imaging");
  EXPECT_EQ(lines.size(), decoded ? 0u : 1u);
  if (!decoded && lines.size() == 1) {
    EXPECT_TRUE(lines[0].starts_with("Picture refused: ")) << lines[0];
  }
  return decoded;
}

auto seedCorpus() { return testing::fuzzSeeds("image"); }

// Seeds named "bomb-" (oversized) or "foreign-" (meant for another reader) are refused.
TEST(ImageDecoderFuzzRegressionTest, SeedsDecodeOrAreRefusedAndRunClean) {
  testing::LogCapture log("");
  const auto seeds = seedCorpus();
  ASSERT_GE(seeds.size(), 10u);
  for (const auto& [name, seed] : seeds) {
    SCOPED_TRACE(name);
    const bool refused = name.starts_with("bomb-") || name.starts_with("foreign-");
    EXPECT_EQ(feedAndCountLines(log, seed), !refused);
  }
}

TEST(ImageDecoderFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) {
  testing::LogCapture log("");
  testing::feedShortInputs([&](const Bytes& input) { feedAndCountLines(log, input); });
}

TEST(ImageDecoderFuzzRegressionTest, MutatedSeedsRunClean) {
  testing::LogCapture log("");
  testing::feedMutatedSeeds(seedCorpus(), [&](const Bytes& input) { feedAndCountLines(log, input); });
}

}  // namespace
}  // namespace Quellora
