#include <gtest/gtest.h>

#include "platform/log/OSLog.h"
#include "quellora/Bytes.h"
#include "testing/support/FuzzRegression.h"

extern "C" int quelloraApduFuzzOneInput(const uint8_t* data, size_t size);

// The APDU fuzz entry over its seed corpus, every short input and mutations.
namespace Quellora {
namespace {

class ApduFuzzRegressionTest : public ::testing::Test {
 protected:
  // The entry logs every step; keep the output readable.
  void SetUp() override { previous_ = platform::OSLog::setSink([](const platform::OSLogRecord&) {}); }
  void TearDown() override { platform::OSLog::setSink(previous_); }

  static auto seedCorpus() { return testing::fuzzSeeds("apdu"); }
  static void feed(const Bytes& input) { quelloraApduFuzzOneInput(input.data(), input.size()); }

 private:
  platform::OSLog::Sink previous_;
};

TEST_F(ApduFuzzRegressionTest, SeedCorpusRunsClean) {
  auto seeds = seedCorpus();
  ASSERT_GE(seeds.size(), 8u);
  for (const auto& [name, seed] : seeds) feed(seed);
}

TEST_F(ApduFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) { testing::feedShortInputs(feed); }

// Deterministic mutations of the seeds: changed, dropped and appended bytes.
TEST_F(ApduFuzzRegressionTest, MutatedSeedsRunClean) { testing::feedMutatedSeeds(seedCorpus(), feed); }

}  // namespace
}  // namespace Quellora
