#include <gtest/gtest.h>

#include "chip/lds/CardAccess.h"
#include "chip/lds/DataGroupParser.h"
#include "quellora/Bytes.h"
#include "testing/support/FuzzRegression.h"
#include "testing/support/LogCapture.h"

extern "C" int quelloraDataGroupFuzzOneInput(const uint8_t* data, size_t size);

// The chip-file fuzz entry over its seed corpus, every short input and mutations.
namespace Quellora {
namespace {

void feed(const Bytes& input) { quelloraDataGroupFuzzOneInput(input.data(), input.size()); }

auto seedCorpus() { return testing::fuzzSeeds("datagroup"); }

TEST(DataGroupFuzzRegressionTest, SeedsAreValidFilesAndRunClean) {
  testing::LogCapture quiet;
  auto seeds = seedCorpus();
  ASSERT_GE(seeds.size(), 10u);
  for (const auto& [name, seed] : seeds) {
    if (name == "cardaccess") {
      EXPECT_NE(CardAccess(seed).paceInfo(), nullptr);
    } else {
      EXPECT_NO_THROW(DataGroupParser().parseDG(seed)) << name;
    }
    feed(seed);
  }
}

TEST(DataGroupFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) { testing::feedShortInputs(feed); }

// Deterministic mutations of the seeds: changed, dropped and appended bytes.
TEST(DataGroupFuzzRegressionTest, MutatedSeedsRunClean) {
  testing::LogCapture quiet;
  testing::feedMutatedSeeds(seedCorpus(), feed);
}

}  // namespace
}  // namespace Quellora
