/*
 * Checks that the shared notification bridge posts to the default notification center only when a
 * JSON notification has a string "type" field. An observer added with an empty name records every
 * post in order, and stdout is captured so the console lines can be compared as well. The three
 * rejected inputs must post nothing but print one line each. The accepted payload must yield a
 * public post wrapping it with its type, an empty message, the payload itself and a timestamp,
 * followed by an internal post that carries the raw payload unchanged.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/ManualClock.h"
#include "quellora/NotificationCenter.h"
#include "quellora/SDKNotificationBridge.h"
#include "testing/support/TestServices.h"

using namespace Quellora;

namespace {
struct Seen {
  std::string name;
  nlohmann::json object;
  nlohmann::json userInfo;
};
}  // namespace

TEST(SDKNotificationBridge, PostsBothNotificationsOnlyForATextType) {
  Quellora::testing::TestServices services;
  // Posts are appended here synchronously by the observer, so the size checks that follow need no
  // waiting.
  std::vector<Seen> seen;
  auto subscription = NotificationCenter::defaultCenter().addObserver(
      "", [&](const std::string& name, const nlohmann::json& object, const nlohmann::json& userInfo) {
        seen.push_back({name, object, userInfo});
      });

  ::testing::internal::CaptureStdout();
  // A numeric type, a missing type and a top-level array each fail the string-type test; none may
  // reach the observer.
  SDKNotificationBridge::shared().processNotification({{"type", 3}, {"message", "numeric type"}});
  SDKNotificationBridge::shared().processNotification({{"message", "no type"}});
  SDKNotificationBridge::shared().processNotification(nlohmann::json::array({"type"}));
  EXPECT_TRUE(seen.empty());

  const nlohmann::json payload = {{"type", "approval"}, {"requestId", 12}};
  SDKNotificationBridge::shared().processNotification(payload);
  const std::string console = ::testing::internal::GetCapturedStdout();

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "QuelloraNotificationReceived");
  EXPECT_EQ(seen[0].name, SDKNotificationBridge::notificationReceived);
  EXPECT_EQ(seen[0].object["type"], "approval");
  // The payload has no "message" key, so the wrapped object carries an empty string rather than
  // omitting the field.
  EXPECT_EQ(seen[0].object["message"], "");
  EXPECT_EQ(seen[0].object["payload"], payload);
  // The bridge's timestamp is seconds since the epoch as a double. It must equal the manual
  // clock's default start, so no time may pass on that clock before the post.
  const double expected =
      std::chrono::duration<double>(platform::ManualClock::defaultStart().time_since_epoch()).count();
  EXPECT_DOUBLE_EQ(seen[0].object["timestamp"].get<double>(), expected);
  EXPECT_TRUE(seen[0].userInfo.is_null());
  // The internal post comes second and its object is the untouched payload, not the wrapped form.
  EXPECT_EQ(seen[1].name, "QuelloraInternalNotificationReceived");
  EXPECT_EQ(seen[1].name, SDKNotificationBridge::internalNotificationReceived);
  EXPECT_EQ(seen[1].object, payload);
  EXPECT_TRUE(seen[1].userInfo.is_null());
  EXPECT_EQ(console,
            "SDKNotificationBridge: No notification type found\n"
            "SDKNotificationBridge: No notification type found\n"
            "SDKNotificationBridge: No notification type found\n"
            "SDKNotificationBridge: Processed notification of type: approval\n");
}
