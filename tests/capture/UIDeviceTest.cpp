/*
 * Drives UIDevice's model-identifier parsing through the test services' device. Each test checks
 * both the isOlderDevice answer and the single line logged under the UIDeviceExtension source. The
 * flag is worked out once and kept, so later identifier changes are not seen until resetForTesting
 * clears it. That is why it is reset before and after each test and inside the table loop. Zero
 * bytes anywhere in the identifier are removed before parsing.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "capture/UIDevice.h"
#include "tests/capture/LoggedLines.h"

using namespace Quellora;

namespace {
// LoggedTest's constructor runs after ::testing::Test's and before SetUp, so the log is already
// empty when the device flag is reset.
class UIDeviceTest : public ::testing::Test, public test::LoggedTest {
 protected:
  void SetUp() override { UIDevice::resetForTesting(); }
  void TearDown() override { UIDevice::resetForTesting(); }

  void setIdentifier(const std::string& identifier) {
    // Only the machine identifier of the default test device is replaced; the rest of the device
    // stays as the test services give it.
    auto device = Quellora::testing::TestServices::testDevice();
    device.machineIdentifier = identifier;
    services.setDevice(device);
  }
};

struct Case {
  std::string identifier;
  bool older;
  std::string line;
};
}  // namespace

// In this table, versions 9 and 13 count as older and 14 does not. iPad, x86_64 and lowercase
// iphone identifiers all get the simulator line. A version that is empty, contains a space or a
// letter, or has a sign other than a single leading plus is refused with a warning and false.
TEST_F(UIDeviceTest, IdentifierTable) {
  const std::string sim = "DEBUG Running on Simulator, isOlderDevice returning false by default.";
  const std::vector<Case> cases = {
      {"iPhone13,2", true, "DEBUG Device model identifier: iPhone13,2, Extracted version: 13, isOlderDevice: true"},
      {"iPhone14,5", false, "DEBUG Device model identifier: iPhone14,5, Extracted version: 14, isOlderDevice: false"},
      {"iPhone14,2", false, "DEBUG Device model identifier: iPhone14,2, Extracted version: 14, isOlderDevice: false"},
      {"iPhone9,1", true, "DEBUG Device model identifier: iPhone9,1, Extracted version: 9, isOlderDevice: true"},
      {"iPhone+9,1", true, "DEBUG Device model identifier: iPhone+9,1, Extracted version: 9, isOlderDevice: true"},
      {"iPad13,4", false, sim},
      {"x86_64", false, sim},
      {"iphone12,1", false, sim},
      {"iPhone15", false, "WARN Could not find comma in model identifier: iPhone15. Defaulting isOlderDevice to false."},
      {"iPhone,3", false,
       "WARN Could not convert version substring '' to Int from identifier: iPhone,3. Defaulting isOlderDevice to false."},
      {"iPhoneX,1", false,
       "WARN Could not convert version substring 'X' to Int from identifier: iPhoneX,1. Defaulting isOlderDevice to false."},
      {"iPhone 9,1", false,
       "WARN Could not convert version substring ' 9' to Int from identifier: iPhone 9,1. Defaulting isOlderDevice to "
       "false."},
      {"iPhone+-9,1", false,
       "WARN Could not convert version substring '+-9' to Int from identifier: iPhone+-9,1. Defaulting isOlderDevice to "
       "false."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    UIDevice::resetForTesting();
    // Clearing the log and the flag per case makes each case log exactly one line, which the
    // vector comparison demands.
    LogManager::shared().clearLogs();
    setIdentifier(c.identifier);
    EXPECT_EQ(UIDevice::isOlderDevice(), c.older);
    EXPECT_EQ(lines("UIDeviceExtension"), std::vector<std::string>{c.line});
  }
}

TEST_F(UIDeviceTest, FlagIsWorkedOutOnceEvenAfterAFailedParseAndUnderRaces) {
  setIdentifier("iPhone15");
  std::vector<std::thread> readers;
  std::vector<int> answers(8, -1);
  // Eight threads ask at once. Answers start at -1 so a reader that never wrote would show, and
  // each must be 0 because "iPhone15" has no comma.
  for (int i = 0; i < 8; ++i) readers.emplace_back([&, i] { answers[i] = UIDevice::isOlderDevice(); });
  for (auto& t : readers) t.join();
  for (int a : answers) EXPECT_EQ(a, 0);
  setIdentifier("iPhone12,1");  // the device changes, the flag does not
  EXPECT_FALSE(UIDevice::isOlderDevice());
  // One line across all nine calls shows the identifier was parsed only once, despite the race and
  // the later device change.
  EXPECT_EQ(lines("UIDeviceExtension").size(), 1u);
  UIDevice::resetForTesting();
  EXPECT_TRUE(UIDevice::isOlderDevice());
}

TEST_F(UIDeviceTest, ZeroBytesAreDroppedWhereverTheyStand) {
  // The explicit length 14 keeps the embedded and trailing zero bytes that a C string would cut at
  // the first one. Without them the identifier reads "iPhone12,1", which counts as older.
  setIdentifier(std::string("iPh\0one1\0" "2,1\0\0", 14));
  EXPECT_EQ(UIDevice::modelIdentifier(), "iPhone12,1");
  EXPECT_TRUE(UIDevice::isOlderDevice());
}
