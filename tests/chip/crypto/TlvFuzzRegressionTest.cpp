#include <gtest/gtest.h>

#include "testing/support/FuzzRegression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace Quellora {
namespace {

// The TLV fuzz entry over its seed corpus, every short input and mutations.
class TlvFuzzRegressionTest : public ::testing::Test {
 protected:
  testing::FuzzRegression fuzz{&LLVMFuzzerTestOneInput, "tlv"};
};

TEST_F(TlvFuzzRegressionTest, SeedCorpusRunsClean) {
  ASSERT_FALSE(fuzz.seeds().empty());
  fuzz.runSeeds();
}

TEST_F(TlvFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) { fuzz.runAllShortInputs(); }

TEST_F(TlvFuzzRegressionTest, MutatedSeedsRunClean) { fuzz.runMutatedSeeds(20000); }

}  // namespace
}  // namespace Quellora
