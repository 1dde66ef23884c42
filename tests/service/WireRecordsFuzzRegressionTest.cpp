/*
 * Runs the wire-record fuzz entry point as ordinary tests so that crashes it would find stay
 * caught. Inputs come from the "records" seed corpus, from every input of up to two bytes, and
 * from mutations of the seeds. The entry point is only fed; a test fails only if a seed is not
 * JSON, the corpus is short, or the run dies.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quellora/Bytes.h"
#include "testing/support/FuzzRegression.h"

extern "C" int quelloraRecordsFuzzOneInput(const uint8_t* data, size_t size);

// The wire-record fuzz entry over its seed corpus, every short input and mutations.
namespace Quellora {
namespace {

void feed(const Bytes& input) { quelloraRecordsFuzzOneInput(input.data(), input.size()); }

auto seedCorpus() { return testing::fuzzSeeds("records"); }

TEST(WireRecordsFuzzRegressionTest, SeedsAreJSONAndRunClean) {
  ::testing::internal::CaptureStdout();
  const auto seeds = seedCorpus();
  // The corpus must hold at least 8 seeds, so an empty or truncated corpus fails instead of
  // passing vacuously.
  ASSERT_GE(seeds.size(), 8u);
  for (const auto& [name, seed] : seeds) {
    // Each seed is checked as JSON before it is fed, and its name is printed on failure.
    EXPECT_TRUE(nlohmann::json::accept(seed.begin(), seed.end())) << name;
    feed(seed);
  }
  ::testing::internal::GetCapturedStdout();
}

TEST(WireRecordsFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) { testing::feedShortInputs(feed); }

TEST(WireRecordsFuzzRegressionTest, MutatedSeedsRunClean) {
  ::testing::internal::CaptureStdout();
  // The 5000 is the number of mutations handed to feedMutatedSeeds.
  testing::feedMutatedSeeds(seedCorpus(), feed, 5000);
  ::testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace Quellora
