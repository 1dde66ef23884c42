#include <gtest/gtest.h>

#include "platform/log/OSLog.h"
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

  testing::FuzzRegression fuzz{&quelloraApduFuzzOneInput, "apdu"};

 private:
  platform::OSLog::Sink previous_;
};

TEST_F(ApduFuzzRegressionTest, SeedCorpusRunsClean) {
  ASSERT_GE(fuzz.seeds().size(), 8u);
  fuzz.runSeeds();
}

TEST_F(ApduFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) { fuzz.runAllShortInputs(); }

TEST_F(ApduFuzzRegressionTest, MutatedSeedsRunClean) { fuzz.runMutatedSeeds(20000); }

}  // namespace
}  // namespace Quellora
