#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NotificationCenter.h"
#include "sdk/SDKNotificationBridge.h"
#include "testing/support/TestServices.h"

using namespace Quellora;

TEST(SDKNotificationBridge, PostsBothNotificationsOnlyForATextType) {
  Quellora::testing::TestServices services;
  std::vector<platform::Notification> seen;
  auto subscription = platform::Services::current().notificationCenter()->addObserver(
      "", [&](const platform::Notification& n) { seen.push_back(n); });

  ::testing::internal::CaptureStdout();
  SDKNotificationBridge::shared().processNotification({{"type", 3}, {"message", "numeric type"}});
  SDKNotificationBridge::shared().processNotification({{"message", "no type"}});
  SDKNotificationBridge::shared().processNotification(nlohmann::json::array({"type"}));
  EXPECT_TRUE(seen.empty());

  const nlohmann::json payload = {{"type", "approval"}, {"requestId", 12}};
  SDKNotificationBridge::shared().processNotification(payload);
  const std::string console = ::testing::internal::GetCapturedStdout();

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "QuelloraNotificationReceived");
  EXPECT_EQ(seen[0].object["type"], "approval");
  EXPECT_EQ(seen[0].object["message"], "");
  EXPECT_EQ(seen[0].object["payload"], payload);
  const double expected =
      std::chrono::duration<double>(platform::ManualClock::defaultStart().time_since_epoch()).count();
  EXPECT_DOUBLE_EQ(seen[0].object["timestamp"].get<double>(), expected);
  EXPECT_TRUE(seen[0].userInfo.is_null());
  EXPECT_EQ(seen[1].name, "QuelloraInternalNotificationReceived");
  EXPECT_EQ(seen[1].object, payload);
  EXPECT_EQ(console,
            "SDKNotificationBridge: No notification type found\n"
            "SDKNotificationBridge: No notification type found\n"
            "SDKNotificationBridge: No notification type found\n"
            "SDKNotificationBridge: Processed notification of type: approval\n");
}
