/*
 * Checks that the SDK facade's notifications reach hosts by name through
 * NotificationCenter::defaultCenter, with the object and userInfo as JSON. Token notifications
 * arrive synchronously, and will-send notifications arrive only after the main queue runs. A
 * subscription delivers only while it lives and has not been cancelled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quellora/LogManager.h"
#include "quellora/NotificationCenter.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/SDKNotificationBridge.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using nlohmann::json;

namespace {
class NotificationCenterTest : public ::testing::Test {
 protected:
  NotificationCenterTest() {
    QuelloraSDK::resetForTesting();
    LogManager::resetForTesting();
  }
  ~NotificationCenterTest() override { services.drainMainQueue(); }

  // Records "name object userInfo" of each notification named `name` (every one when empty).
  Subscription observe(std::string_view name) {
    return NotificationCenter::defaultCenter().addObserver(
        std::string(name), [this](const std::string& posted, const json& object, const json& userInfo) {
          // One line per delivery, so tests can compare both counts and exact text.
          seen.push_back(posted + " " + object.dump() + " " + userInfo.dump());
        });
  }

  Quellora::testing::TestServices services;
  std::vector<std::string> seen;
};
}  // namespace

TEST_F(NotificationCenterTest, HostsObserveTheFacadesNotificationsByName) {
  auto tokens = observe(QuelloraSDK::fcmTokenUpdatedNotification);
  auto willSend = observe(QuelloraSDK::verificationRequestWillSendNotification);
  QuelloraSDK::shared().setFCMToken("token-a");
  QuelloraSDK::shared().captureVerificationRequestPayload({{"deviceId", "D-1"}, {"faceImageBase64", ""}});
  SDKNotificationBridge::shared().processNotification({{"type", "approval"}});  // another name
  // Only the token post has arrived so far: the bridge's notification has another name, and the
  // will-send post is still queued.
  ASSERT_EQ(seen, std::vector<std::string>{R"(QuelloraSDK.FCMTokenUpdated "QuelloraSDK" {"token":"token-a"})"});

  services.drainMainQueue();  // the will-send notification comes on the main queue
  ASSERT_EQ(seen.size(), 2u);
  // The payload is the body as pretty JSON with a two-space indent, and the summary marks the
  // empty image as <empty>.
  EXPECT_EQ(seen[1], "QuelloraVerificationRequestWillSend \"QuelloraSDK\" " +
                         json({{"payload", "{\n  \"deviceId\": \"D-1\",\n  \"faceImageBase64\": \"\"\n}"},
                               {"summary", {{"deviceId", "D-1"}, {"faceImageBase64", "<empty>"}}}})
                             .dump());
}

TEST_F(NotificationCenterTest, ObservingEndsWithTheSubscription) {
  auto every = observe("");
  {
    auto tokens = observe(QuelloraSDK::fcmTokenUpdatedNotification);
    QuelloraSDK::shared().updateFCMToken("token-a");
  }
  EXPECT_EQ(seen.size(), 2u);  // both observers, in the order they were added
  // The named subscription ended with its scope, so token-b reaches only the catch-all observer.
  QuelloraSDK::shared().updateFCMToken("token-b");
  EXPECT_EQ(seen.size(), 3u);
  every.cancel();
  QuelloraSDK::shared().updateFCMToken("token-c");
  SDKNotificationBridge::shared().processNotification({{"type", "approval"}});
  // After cancel, neither a token post nor the bridge's post is recorded.
  EXPECT_EQ(seen.size(), 3u);
}
