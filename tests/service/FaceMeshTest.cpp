/*
 * Tests the face-mesh upload in two layers. First the FaceMeshRequest and FaceMeshResponse JSON
 * records are checked without a service. Then FaceMeshService is run against the reference service
 * through the enrolment fixture, which stores and loads a client identity and sets client ids 41
 * and 42. Photos come from a generated gradient and are compared with JPEG encodings that
 * ImageCodec makes at given qualities. The retry test advances the manual clock from the test
 * thread while the upload waits on another thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "quellora/AppConstants.h"
#include "sdk/Base64.h"
#include "sdk/DecodingError.h"
#include "service/APIError.h"
#include "service/FaceMeshRequest.h"
#include "quellora/FaceMeshResponse.h"
#include "service/FaceMeshService.h"
#include "service/TLSSessionManager.h"
#include "testing/reference_service/ScriptedAnswer.h"
#include "tests/service/EnrolmentFixture.h"

namespace Quellora {
namespace {

using testing::ScriptedAnswer;
using namespace std::chrono_literals;

constexpr const char* kFaceMeshPath = "FaceMeshUploadFunction";

// A small opaque gradient: its JPEG bytes differ between qualities.
platform::imaging::Image gradientPhoto() {
  // 64 wide and 48 tall, with four 8-bit channels.
  cv::Mat pixels(48, 64, CV_8UC4);
  for (int y = 0; y < pixels.rows; ++y) {
    for (int x = 0; x < pixels.cols; ++x) {
      // Channels vary with x and y so that JPEG quality changes the bytes. x*4 reaches at most 252
      // and y*5 at most 235, so both fit a byte, and the product is reduced mod 256.
      pixels.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar(x * 4), uchar(y * 5), uchar((x * y) % 256), 255);
    }
  }
  return platform::imaging::Image(platform::imaging::makeBitmap(pixels));
}

std::string base64JPEG(const platform::imaging::Image& image, double quality) {
  return Base64::encode(*platform::imaging::ImageCodec::encodeJPEG(image, quality));
}

TEST(FaceMeshRecordsTest, TheRequestLeavesAbsentFieldsOutButTheUploadBodySendsThemEmpty) {
  // The two absent fields are the face image and the device model.
  FaceMeshRequest request{7, 8, "device", "session", "mesh", std::nullopt, "2026-01-01T00:00:00.000Z", std::nullopt};
  const auto json = request.encode();
  EXPECT_FALSE(json.contains("faceImageBase64"));
  EXPECT_FALSE(json.contains("deviceModel"));
  // Decoding the encoded JSON gives back an equal request.
  EXPECT_EQ(FaceMeshRequest::decode(json), request);

  const auto body = request.uploadBody();
  // The upload body always has all eight fields, with absent ones sent as empty strings.
  EXPECT_EQ(body.size(), 8u);
  EXPECT_EQ(body["faceImageBase64"], "");
  EXPECT_EQ(body["deviceModel"], "");
  EXPECT_EQ(body["clientId"], 7);
}

TEST(FaceMeshRecordsTest, TheResponseNeedsStatusCodeAndMessageOnly) {
  struct Case {
    const char* json;
    bool decodes;
  };
  // A string statusCode, a missing message, a wrongly typed optional and a non-object all fail.
  // Extra keys and null optionals are accepted.
  const Case cases[] = {
      {R"({"statusCode":200,"message":"ok"})", true},
      {R"({"statusCode":200,"message":"ok","meshId":"m","success":true,"deviceId":"d","other":1})", true},
      {R"({"statusCode":200,"message":"ok","meshId":null,"success":null})", true},
      {R"({"statusCode":"200","message":"ok"})", false},
      {R"({"statusCode":200})", false},
      {R"({"statusCode":200,"message":"ok","success":"yes"})", false},
      {R"([])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    if (c.decodes) {
      EXPECT_NO_THROW(FaceMeshResponse::decode(nlohmann::json::parse(c.json)));
    } else {
      EXPECT_THROW(FaceMeshResponse::decode(nlohmann::json::parse(c.json)), DecodingError);
    }
  }
  const auto full = FaceMeshResponse::decode(
      nlohmann::json::parse(R"({"statusCode":200,"message":"ok","meshId":"m","success":false,"deviceId":"d"})"));
  EXPECT_EQ(full, (FaceMeshResponse{200, "ok", "m", false, "d"}));
}

class FaceMeshTest : public testing::EnrolmentFixture {
 protected:
  FaceMeshTest() {
    // A loaded identity lets uploads present the client certificate over mutual TLS.
    storeClientIdentity();
    TLSSessionManager::shared().clearAndReloadIdentity();
    AppConstants::setClientId(41);
    AppConstants::setClientGroupId(42);
  }

  // The body of the most recent upload the service received.
  nlohmann::json lastBody() const { return nlohmann::json::parse(requestsTo(kFaceMeshPath).back().body); }
};

TEST_F(FaceMeshTest, AMeshWithAPhotoIsUploadedOverMutualTLS) {
  const auto photo = gradientPhoto();
  const auto response = FaceMeshService::uploadFaceMesh("session-1", "v 1 2 3", Environment::sandbox, photo);

  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(response.meshId, "mesh-1");
  ASSERT_EQ(requestsTo(kFaceMeshPath).size(), 1u);
  EXPECT_TRUE(requestsTo(kFaceMeshPath)[0].clientCertificatePresented);
  const auto body = lastBody();
  EXPECT_EQ(body["clientId"], 41);
  EXPECT_EQ(body["clientGroupId"], 42);
  EXPECT_EQ(body["deviceId"], "6F9619FF-8B86-4D11-B42D-00C04FC964FF");
  EXPECT_EQ(body["sessionKey"], "session-1");
  EXPECT_EQ(body["faceMeshData"], "v 1 2 3");
  // The photo travels as JPEG at quality 0.8, not at the documents' 1.0.
  const auto sent = body["faceImageBase64"].get<std::string>();
  EXPECT_EQ(sent, base64JPEG(photo, 0.8));
  EXPECT_NE(sent, base64JPEG(photo, 1.0));
  // The sent image decodes back to the source's 64 by 48.
  const auto decoded = platform::imaging::ImageCodec::decode(*Base64::decode(sent));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->size().width, 64);
  EXPECT_EQ(decoded->size().height, 48);
  // A UTC timestamp with exactly three millisecond digits.
  EXPECT_TRUE(std::regex_match(body["timestamp"].get<std::string>(),
                               std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)")))
      << body["timestamp"];
  // The default test device's model and system version.
  EXPECT_EQ(body["deviceModel"], "iPhone; iOS: 18.2");
  EXPECT_EQ(countLogged("Mesh ID: mesh-1"), 1u);
}

// The model is the device's own, as the other services send it, whatever the idiom.
TEST_F(FaceMeshTest, TheDeviceModelIsTheDevicesModelAndSystemVersion) {
  // Overriding model, version and idiom shows only model and version reach the body.
  auto device = testing::TestServices::testDevice();
  device.model = "ThinkPad";
  device.systemVersion = "12.4";
  device.userInterfaceIdiom = platform::UserInterfaceIdiom::pad;
  services.setDevice(device);
  FaceMeshService::uploadFaceMesh("session-5", "mesh", Environment::sandbox);
  EXPECT_EQ(lastBody()["deviceModel"], "ThinkPad; iOS: 12.4");
  FaceMeshService::uploadFaceImage("session-6", gradientPhoto(), Environment::sandbox);
  EXPECT_EQ(lastBody()["deviceModel"], "ThinkPad; iOS: 12.4");
}

TEST_F(FaceMeshTest, APhotoOnlyUploadSendsAnEmptyMeshAndNeedsAPhoto) {
  FaceMeshService::uploadFaceImage("session-2", gradientPhoto(), Environment::sandbox);
  EXPECT_EQ(lastBody()["faceMeshData"], "");
  EXPECT_EQ(lastBody()["faceImageBase64"], base64JPEG(gradientPhoto(), 0.8));
  EXPECT_EQ(countLogged("Record ID: mesh-1"), 1u);

  EXPECT_THROW(FaceMeshService::uploadFaceImage("session-3", platform::imaging::Image(), Environment::sandbox),
               APIError);
  // The refused photo-only upload sent nothing; the count is still the first upload's one.
  EXPECT_EQ(requestsTo(kFaceMeshPath).size(), 1u);
  // With a mesh, a photo that does not encode is left out.
  FaceMeshService::uploadFaceMesh("session-4", "mesh", Environment::sandbox, platform::imaging::Image());
  EXPECT_EQ(lastBody()["faceImageBase64"], "");
}

TEST_F(FaceMeshTest, AMeshWithoutPhotoSendsEmptyPhotoAndAReplyWithoutIdLogsNA) {
  // A reply with no meshId, served once.
  service->scriptOnce(kFaceMeshPath, ScriptedAnswer::lambda(200, R"({"statusCode":200,"message":"ok"})"));
  const auto response = FaceMeshService::uploadFaceMesh("s", "mesh", Environment::sandbox);
  EXPECT_FALSE(response.meshId);
  EXPECT_EQ(lastBody()["faceImageBase64"], "");
  EXPECT_EQ(countLogged("Mesh ID: N/A"), 1u);
}

TEST_F(FaceMeshTest, WithoutALoadedIdentityNothingIsSent) {
  TLSSessionManager::shared().resetForTesting();  // stored, but not loaded
  try {
    FaceMeshService::uploadFaceMesh("s", "mesh", Environment::sandbox);
    ADD_FAILURE() << "uploaded without a client identity";
  } catch (const APIError& error) {
    // A missing identity is a networkError with this detail, raised before any request is made.
    EXPECT_EQ(error.kind(), APIError::Kind::networkError);
    EXPECT_EQ(error.detail(), "Client certificate not found");
  }
  EXPECT_TRUE(service->receivedRequests().empty());
}

TEST_F(FaceMeshTest, GatewayTimeoutsAreRetriedTwiceAfter2Seconds) {
  // The service answers the first three uploads with a gateway timeout.
  service->answerGatewayTimeout(kFaceMeshPath, 3);
  // The upload blocks on the manual clock, so it runs on another thread while this one advances
  // time.
  auto upload = std::async(std::launch::async,
                           [] { return FaceMeshService::uploadFaceMesh("s", "mesh", Environment::sandbox); });
  // After each timeout the retry waits two seconds. A timer is still pending after one second,
  // which shows the wait is longer, and the second advance releases it.
  for (int wait = 0; wait < 2; ++wait) {
    ASSERT_TRUE(waitForClockWait());
    clock().advance(1s);
    EXPECT_EQ(clock().pendingTimers(), 1u);
    clock().advance(1s);
  }
  // Bounds the wait so a stuck upload fails the test instead of hanging it.
  ASSERT_EQ(upload.wait_for(20s), std::future_status::ready);
  try {
    upload.get();
    ADD_FAILURE() << "uploaded after three time-outs";
  } catch (const APIError& error) {
    EXPECT_EQ(error.kind(), APIError::Kind::networkError);
  }
  // One attempt plus two retries; the third timeout is thrown as networkError.
  EXPECT_EQ(requestsTo(kFaceMeshPath).size(), 3u);
  EXPECT_EQ(countLogged("Attempt 2 timed out, retrying..."), 1u);
}

}  // namespace
}  // namespace Quellora
