/*
 * Tests DeviceModel's table of machine identifiers and DeviceDetector's reading of the device that
 * TestServices supplies. modelName maps an exact, case-sensitive identifier to a display name, and
 * returns any identifier not in the table unchanged. DeviceDetector reports the raw identifier and
 * derives the device type from the interface idiom. It reads the device again on each call, so
 * setDevice changes later results.
 */
#include <gtest/gtest.h>

#include "sdk/DeviceDetector.h"
#include "sdk/DeviceModel.h"
#include "sdk/DeviceTypeHelper.h"
#include "testing/support/TestServices.h"

using namespace Quellora;

TEST(DeviceModel, LooksUpMachineIdentifiers) {
  const std::pair<const char*, const char*> cases[] = {
      {"iPhone14,6", "iPhone SE (3rd Gen)"},
      {"iPhone12,8", "iPhone SE (2nd Gen)"},
      {"iPad13,6", "iPad Pro (12.9-inch, 5th Gen)"},
      {"iPad8,3", "iPad Pro (12.9-inch, 5th Gen)"},
      {"iPad13,10", "iPad Pro (11-inch, 5th Gen)"},
      {"iPhone10,3", "iPhone X"},
      {"iPhone17,4", "iPhone 16 Plus"},
      {"iPad16,6", "iPad Pro (13-inch, M4)"},
      {"iPhone10,1", "iPhone10,1"},  // not in the table: unchanged
      {"x86_64", "x86_64"},
      {"iphone14,6", "iphone14,6"},  // case-sensitive
  };
  // Several identifiers share one name, as iPad13,6 and iPad8,3 do here.
  for (const auto& [identifier, name] : cases) EXPECT_EQ(DeviceModel::modelName(identifier), name) << identifier;
}

TEST(DeviceDetector, ReportsRawIdentifierAndIdiom) {
  // Constructing TestServices installs a test device with identifier iPhone15,2 and the phone
  // idiom.
  Quellora::testing::TestServices services;
  EXPECT_EQ(DeviceModel::modelName(), "iPhone 14 Pro");
  EXPECT_EQ(DeviceDetector::modelName(), "iPhone15,2");
  EXPECT_EQ(DeviceDetector::getCurrentDevice(), DeviceType::iPhone);
  EXPECT_TRUE(DeviceDetector::isIphone());

  auto device = Quellora::testing::TestServices::testDevice();
  // A mac idiom maps to DeviceType::unknown, so neither isIphone nor isIpad holds.
  device.userInterfaceIdiom = platform::UserInterfaceIdiom::mac;
  device.machineIdentifier = "bad\xC3";
  services.setDevice(device);
  EXPECT_EQ(DeviceDetector::getCurrentDevice(), DeviceType::unknown);
  EXPECT_FALSE(DeviceDetector::isIphone());
  EXPECT_FALSE(DeviceDetector::isIpad());
  // For this identifier modelName gives "unknown", while the next one comes back unchanged.
  EXPECT_EQ(DeviceDetector::modelName(), "unknown");

  device.userInterfaceIdiom = platform::UserInterfaceIdiom::pad;
  device.machineIdentifier = "caf\xC3\xA9";
  services.setDevice(device);
  EXPECT_EQ(DeviceDetector::getCurrentDevice(), DeviceType::iPad);
  EXPECT_TRUE(DeviceTypeHelper::isIPad());
  EXPECT_TRUE(DeviceTypeHelper::isIPadOS());
  EXPECT_EQ(DeviceDetector::modelName(), "caf\xC3\xA9");
}
