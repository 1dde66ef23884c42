#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "chip/lds/CardAccess.h"
#include "chip/lds/DataGroupParser.h"
#include "platform/log/OSLog.h"
#include "quellora/Bytes.h"

extern "C" int quelloraDataGroupFuzzOneInput(const uint8_t* data, size_t size);

// The chip-file fuzz entry over its seed corpus, every short input and mutations.
namespace Quellora {
namespace {

namespace fs = std::filesystem;

class DataGroupFuzzRegressionTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = platform::OSLog::setSink([](const platform::OSLogRecord&) {}); }
  void TearDown() override { platform::OSLog::setSink(previous_); }

  static std::vector<std::pair<std::string, Bytes>> seedCorpus() {
    std::vector<std::pair<std::string, Bytes>> seeds;
    for (const auto& entry : fs::directory_iterator(fs::path(QUELLORA_FUZZ_CORPUS_DIR) / "datagroup")) {
      std::ifstream file(entry.path(), std::ios::binary);
      seeds.emplace_back(entry.path().filename().string(),
                         Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    }
    return seeds;
  }
  static void feed(const Bytes& input) { quelloraDataGroupFuzzOneInput(input.data(), input.size()); }

 private:
  platform::OSLog::Sink previous_;
};

TEST_F(DataGroupFuzzRegressionTest, SeedsAreValidFilesAndRunClean) {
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

TEST_F(DataGroupFuzzRegressionTest, EveryInputOfUpToTwoBytesRunsClean) {
  feed(Bytes{});
  for (int a = 0; a < 256; ++a) {
    feed(Bytes{static_cast<uint8_t>(a)});
    for (int b = 0; b < 256; ++b) feed(Bytes{static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
  }
}

// Deterministic mutations of the seeds: changed, dropped and appended bytes.
TEST_F(DataGroupFuzzRegressionTest, MutatedSeedsRunClean) {
  std::mt19937 random(9303);
  auto seeds = seedCorpus();
  for (int round = 0; round < 20000; ++round) {
    Bytes input = seeds[random() % seeds.size()].second;
    int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
      switch (random() % 3) {
        case 0:
          if (!input.empty()) input[random() % input.size()] = static_cast<uint8_t>(random());
          break;
        case 1:
          if (!input.empty()) input.resize(random() % input.size());
          break;
        default: input.push_back(static_cast<uint8_t>(random())); break;
      }
    }
    feed(input);
  }
}

}  // namespace
}  // namespace Quellora
