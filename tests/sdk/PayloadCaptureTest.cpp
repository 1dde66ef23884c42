/*
 * Exercises QuelloraSDK's token setters and its capture of verification request bodies through the
 * platform notification center, recording each notification and the thread that delivered it.
 * Token setters post on the caller's thread before returning. Each capture stores the pretty body
 * text and an image-masking summary at once and queues its will-send post for the main queue.
 * Captured text can be released, or can fail to serialise, without touching the summary or posts
 * already queued. logMessages drains the main queue before reading, since log appends are queued
 * too.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using nlohmann::json;

namespace {
class PayloadCaptureTest : public ::testing::Test {
 protected:
  PayloadCaptureTest() {
    QuelloraSDK::resetForTesting();
    LogManager::resetForTesting();
  }
  ~PayloadCaptureTest() override { services.drainMainQueue(); }

  Subscription observe(std::string_view name) {
    return platform::Services::current().notificationCenter()->addObserver(
        std::string(name), [this](const platform::Notification& note) {
          seen.push_back(note);
          // Thread ids line up with seen by index, so threads[i] is the thread that delivered
          // seen[i].
          threads.push_back(std::this_thread::get_id());
        });
  }

  std::vector<std::string> logMessages() {
    services.drainMainQueue();
    std::vector<std::string> messages;
    for (const auto& entry : LogManager::shared().logs()) messages.push_back(entry.message);
    return messages;
  }

  QuelloraSDK& sdk = QuelloraSDK::shared();
  Quellora::testing::TestServices services;
  std::vector<platform::Notification> seen;
  std::vector<std::thread::id> threads;
};
}  // namespace

TEST_F(PayloadCaptureTest, TokenSettersPostSynchronouslyOnTheCallingThread) {
  EXPECT_FALSE(sdk.getFCMToken());
  const auto subscription = observe(QuelloraSDK::fcmTokenUpdatedNotification);
  // Setting from another thread checks that the post is not moved onto the main queue.
  std::thread([this] { sdk.setFCMToken("token-a"); }).join();
  sdk.updateFCMToken("token-b");
  // A repeated identical token still posts and logs, so there is no de-duplication: four calls
  // give four posts.
  sdk.updateFCMToken("token-b");
  sdk.setFCMToken("");
  ASSERT_EQ(seen.size(), 4u);  // posted before each call returned, no main-queue run needed
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(seen[0].userInfo, json({{"token", "token-a"}}));
  EXPECT_EQ(seen[2].userInfo, json({{"token", "token-b"}}));
  EXPECT_EQ(seen[0].name, "QuelloraSDK.FCMTokenUpdated");
  EXPECT_EQ(sdk.getFCMToken(), "");  // an empty token is stored like any other
  const auto messages = logMessages();
  // Two set calls and two update calls, each logged under its own message.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "FCM token set in SDK"), 2);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "FCM token updated in SDK"), 2);
}

TEST_F(PayloadCaptureTest, SummaryReplacesImagesWithMarkers) {
  struct Case {
    json body;
    json summary;
  };
  const std::string front(1234, 'F');
  // Image keys become <base64: N chars> with N the string length, for example 1234 for front and 4
  // for QUJD. An empty string gives <base64: 0 chars> for frontImageBase64 but <empty> for the
  // back and face keys. Non-string image values and all other keys pass through unchanged.
  const Case cases[] = {
      {{{"deviceId", "d-1"}, {"accountNumber", "m-1"}}, {{"deviceId", "d-1"}, {"accountNumber", "m-1"}}},
      {{{"frontImageBase64", front}, {"backImageBase64", "QUJD"}, {"faceImageBase64", ""}},
       {{"frontImageBase64", "<base64: 1234 chars>"},
        {"backImageBase64", "<base64: 4 chars>"},
        {"faceImageBase64", "<empty>"}}},
      {{{"frontImageBase64", ""}, {"backImageBase64", ""}},
       {{"frontImageBase64", "<base64: 0 chars>"}, {"backImageBase64", "<empty>"}}},
      {{{"frontImageBase64", 42}, {"faceImageBase64", nullptr}}, {{"frontImageBase64", 42}, {"faceImageBase64", nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    sdk.captureVerificationRequestPayload(c.body);
    // Each capture replaces the previous summary wholesale rather than merging keys: the third
    // case shows no leftover faceImageBase64.
    EXPECT_EQ(sdk.lastVerificationRequestPayloadSummary(), c.summary);
    EXPECT_EQ(json::parse(*sdk.lastVerificationRequestPayload()), c.body);  // the text keeps the full images
  }
}

TEST_F(PayloadCaptureTest, SummaryJSONIsPrettyWithSortedKeys) {
  // Absent until the first capture.
  EXPECT_FALSE(sdk.getVerificationRequestSummaryJSON());
  sdk.captureVerificationRequestPayload(
      {{"zeta", "z"}, {"frontImageBase64", "QUJDRA=="}, {"accountNumber", "m"}, {"deviceId", "d"}});
  const auto text = sdk.getVerificationRequestSummaryJSON();
  ASSERT_TRUE(text);
  EXPECT_NE(text->find('\n'), std::string::npos);
  const size_t account = text->find("\"accountNumber\"");
  const size_t device = text->find("\"deviceId\"");
  const size_t front = text->find("\"frontImageBase64\": \"<base64: 8 chars>\"");
  const size_t zeta = text->find("\"zeta\"");
  ASSERT_NE(front, std::string::npos);
  // Keys come out in sorted order, whatever order the body gave them.
  EXPECT_LT(account, device);
  EXPECT_LT(device, front);
  EXPECT_LT(front, zeta);
  // The payload text orders keys the same way, so accountNumber sits at the same offset in both.
  EXPECT_EQ(sdk.lastVerificationRequestPayload()->find("\"accountNumber\""), text->find("\"accountNumber\""));
}

TEST_F(PayloadCaptureTest, EachQuickCaptureIsPostedOnTheMainQueueWithItsOwnText) {
  const auto subscription = observe(QuelloraSDK::verificationRequestWillSendNotification);
  sdk.captureVerificationRequestPayload({{"deviceId", "first"}, {"faceImageBase64", "AAAA"}});
  sdk.captureVerificationRequestPayload({{"deviceId", "second"}});
  EXPECT_TRUE(seen.empty());  // queued, not posted yet
  services.drainMainQueue();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(threads[0], std::this_thread::get_id());
  EXPECT_EQ(seen[0].name, "QuelloraVerificationRequestWillSend");
  // Each post carries the text captured at its own call, not the latest capture.
  EXPECT_EQ(json::parse(seen[0].userInfo["payload"].get<std::string>())["deviceId"], "first");
  EXPECT_EQ(seen[0].userInfo["summary"]["faceImageBase64"], "<base64: 4 chars>");
  EXPECT_EQ(json::parse(seen[1].userInfo["payload"].get<std::string>())["deviceId"], "second");
  EXPECT_EQ(seen[1].userInfo["summary"], json({{"deviceId", "second"}}));
}

TEST_F(PayloadCaptureTest, ABodyThatIsNotUTF8PostsItsErrorNeverTheEarlierTextAndStillGetsASummary) {
  const auto subscription = observe(QuelloraSDK::verificationRequestWillSendNotification);
  sdk.captureVerificationRequestPayload({{"deviceId", "good"}, {"faceImageBase64", "RkFDRQ=="}});
  const auto before = logMessages();
  const std::string broken = "\xC3\x28";
  // deviceId here is not valid UTF-8, so writing the body as JSON text fails.
  sdk.captureVerificationRequestPayload({{"deviceId", broken}, {"backImageBase64", ""}});
  // The failed capture clears the stored text instead of keeping the earlier one, yet still builds
  // a summary.
  EXPECT_FALSE(sdk.lastVerificationRequestPayload());
  EXPECT_EQ(sdk.lastVerificationRequestPayloadSummary()->at("backImageBase64"), "<empty>");
  const auto after = logMessages();
  // No captured log line is added for the failed body.
  EXPECT_EQ(after.size(), before.size());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(json::parse(seen[0].userInfo["payload"].get<std::string>())["deviceId"], "good");
  EXPECT_FALSE(seen[0].userInfo.contains("error"));
  // The failed post has an empty payload and an error message instead of the earlier text.
  EXPECT_EQ(seen[1].userInfo["payload"], "");
  EXPECT_TRUE(seen[1].userInfo["error"].get<std::string>().starts_with(
      "The verification request could not be written as JSON: "));
  EXPECT_EQ(seen[1].userInfo["summary"]["backImageBase64"], "<empty>");
  // The summary still holds the non-UTF-8 deviceId, so dump uses the replace handler instead of
  // throwing. The check shows the earlier face image never appears in this post.
  EXPECT_EQ(seen[1].userInfo.dump(-1, ' ', false, json::error_handler_t::replace).find("RkFDRQ=="), std::string::npos);
  ASSERT_FALSE(before.empty());
  // The captured log line reports the byte size of the payload text.
  EXPECT_EQ(before.back(), "📋 Verification request payload captured (" +
                               std::to_string(seen[0].userInfo["payload"].get<std::string>().size()) + " bytes)");
}

TEST_F(PayloadCaptureTest, ReleasingDropsTheTextButNotTheQueuedPostOrTheSummary) {
  const auto subscription = observe(QuelloraSDK::verificationRequestWillSendNotification);
  sdk.captureVerificationRequestPayload({{"accountNumber", "m-1"}, {"faceImageBase64", "RkFDRQ=="}});
  // Release drops only the stored text.
  sdk.releaseVerificationRequestPayload();
  EXPECT_FALSE(sdk.lastVerificationRequestPayload());
  EXPECT_EQ(sdk.lastVerificationRequestPayloadSummary()->at("faceImageBase64"), "<base64: 8 chars>");
  services.drainMainQueue();
  ASSERT_EQ(seen.size(), 1u);
  // The post queued before release still carries the full image.
  EXPECT_EQ(json::parse(seen[0].userInfo["payload"].get<std::string>())["faceImageBase64"], "RkFDRQ==");
}

TEST_F(PayloadCaptureTest, BeforeAnyCaptureAWillSendPostCarriesTheEmptyText) {
  const auto subscription = observe(QuelloraSDK::verificationRequestWillSendNotification);
  // The only body fails to serialise, so there is no earlier text to fall back on.
  sdk.captureVerificationRequestPayload({{"deviceId", std::string("\xFF")}});
  services.drainMainQueue();
  EXPECT_FALSE(sdk.lastVerificationRequestPayload());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].userInfo["payload"], "");
  EXPECT_FALSE(sdk.getVerificationRequestSummaryJSON());  // the summary holds the same text
}
