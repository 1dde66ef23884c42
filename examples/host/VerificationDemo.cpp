/*
 * Runs one verification end to end from two picture files. The page and face pictures are decoded
 * and placed into the shared passport and face-capture records that the capture screens would
 * fill. verifyAccount then runs on a worker thread while this thread drains the main queue, and
 * the outcome, scores, names and image fields of the request summary are printed. Last, the member
 * is authenticated; the demo succeeds only when the verification succeeded and the account is
 * active.
 */
#include "VerificationDemo.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>

#include <nlohmann/json.hpp>

#include "capture/FaceCapture.h"
#include "capture/ScannedImage.h"
#include "documents/Passport.h"
#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/imaging/ImageCodec.h"
#include "quellora/AuthenticationResponse.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/VerificationResponse.h"

namespace {
using namespace Quellora;

// A file that cannot be opened gives no bytes; the caller treats an absent result from decode as a
// picture that does not decode.
std::optional<platform::imaging::Image> picture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return platform::imaging::ImageCodec::decode(bytes);
}

// Shows an absent text as "nil".
std::string shown(const std::optional<std::string>& text) { return text ? *text : "nil"; }
}  // namespace

bool runVerificationDemo(const std::string& pagePicture, const std::string& facePicture) {
  std::printf("\nVerification\n");
  const auto page = picture(pagePicture);
  const auto face = picture(facePicture);
  if (!page || !face) {
    std::printf("  the page or face picture does not decode\n");
    return false;
  }
  auto scan = std::make_shared<ScannedImage>();
  scan->setCapturedImage(*page);
  Passport::shared().setPassportScan(scan);
  FaceCapture::shared().setCapturedImage(*face);

  // The call runs on another thread while this one runs the main queue's pending work every 5 ms
  // until the result is ready, so work the call posts to the main queue is run instead of waiting
  // on a blocked thread.
  auto call = std::async(std::launch::async, [] { return VerificationResponse::shared()->verifyAccount(); });
  auto& mainQueue = *platform::Services::current().mainQueue();
  while (call.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) mainQueue.runPending();
  const VerificationResult result = call.get();
  std::printf("  outcome: %s%s\n", result.isSuccessful ? "verified" : "not verified: ",
              result.isSuccessful ? "" : shown(result.errorMessage).c_str());
  // Only the first four characters of the member id are printed.
  std::printf("  member id: %s...\n", result.accountNumber ? result.accountNumber->substr(0, 4).c_str() : "none");
  // Absent optional scores are printed as 0.
  std::printf("  scores: verification %.1f, document %lld, face match %lld, anti-spoofing %lld, risk %lld\n",
              result.verificationScore, static_cast<long long>(result.documentScore.value_or(0)),
              static_cast<long long>(result.faceMatchScore),
              static_cast<long long>(result.antiSpoofingFaceScore.value_or(0)),
              static_cast<long long>(result.riskInformationScore.value_or(0)));
  std::printf("  names: %s (first %s, last %s)\n", shown(result.fullName).c_str(), shown(result.firstName).c_str(),
              shown(result.lastName).c_str());
  // Prints only the three image fields of the last request summary, as JSON dumps, and only those
  // present.
  if (const auto summary = QuelloraSDK::shared().lastVerificationRequestPayloadSummary()) {
    for (const char* key : {"frontImageBase64", "backImageBase64", "faceImageBase64"}) {
      if (summary->contains(key)) std::printf("  will-send %s: %s\n", key, (*summary)[key].dump().c_str());
    }
  }
  // Comes after the verification, so it authenticates the member that verification was given.
  const bool active = AuthenticationResponse::shared().authenticateAccount();
  std::printf("  account authentication of that member: %s\n", active ? "active" : "not authenticated");
  return result.isSuccessful && active;
}
