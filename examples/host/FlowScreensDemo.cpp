/*
 * Runs the whole verification flow against a running service. Before calling runScreenDemo it sets
 * up every input: the client certificate, camera authorization, the face pose script, one composed
 * passport page filmed on all cameras, and a virtual chip built from the same MRZ. The root view
 * is supplied by the caller and reports its completions and cancels into a shared FlowOutcome.
 * After the run, that outcome decides the exit status together with the demo's own status.
 */
#include "FlowScreensDemo.h"

#include <cstdio>
#include <algorithm>
#include <array>
#include <string>

#include "AuthScreensDemo.h"
#include "ChipScreensDemo.h"
#include "DocumentScreensDemo.h"
#include "FaceScreensDemo.h"
#include "capture/FaceCapture.h"
#include "documents/Passport.h"
#include "documents/PhotoID.h"
#include "platform/Services.h"
#include "platform/camera/CameraAuthorization.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/QuelloraVerificationView.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"
#include "testing/fixtures/Mrz.h"
#include "testing/virtual_chip/TestPassport.h"

namespace QuelloraHost {

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {
// Passed as the run's targetWait.
constexpr double kTargetWait = 120;   // a capture step may take a while before the next tap's target shows
constexpr double kLongestRun = 420;

// The passport the cameras film and the chip answers for.
struct DemoPassport {
  // Both the camera picture and the chip are built from these two MRZ lines, so the page read and
  // the chip read agree.
  std::array<std::string, 2> mrz =
      testing::fixtures::Mrz::td3("UTO", "ERIKSSON", "ANNA MARIA", "L898902C3", "UTO", "740812", 'F', "320415",
                                  "ZE184226B");

  cv::Mat cameraFrame() const {
    testing::fixtures::PassportFields fields;
    fields.mrz = mrz;
    testing::fixtures::FrameOptions frame;
    // The page covers 0.7 of a 1920×1080 frame's width; the seed is fixed.
    frame.size = cv::Size(1920, 1080);
    frame.widthShare = 0.7;
    frame.exposure = 0.85;
    frame.seed = 7;
    return testing::fixtures::Frames::compose(testing::fixtures::Documents::passportPage(fields), frame).image;
  }
};

}  // namespace

View verificationFlowRoot(std::shared_ptr<FlowOutcome> outcome) {
  // The environment is sandbox; no further option is given.
  const QuelloraVerificationView::Configuration configuration(1001, 2002,
                                                              QuelloraVerificationView::QuelloraEnvironment::sandbox,
                                                              std::nullopt);
  return View(QuelloraVerificationView(
      configuration,
      [outcome](const VerificationResult& result) {
        // Counting calls, rather than flagging them, lets the runner insist on exactly one
        // completion.
        ++outcome->completions;
        outcome->result = result;
        reportToHost(result.isSuccessful ? "onCompletion (verified)" : "onCompletion (not verified)");
      },
      [outcome] {
        ++outcome->cancels;
        reportToHost("onCancel");
      }));
}

int runFlowScreensDemo(const ScreenDemoOptions& options, const FlowRoot& root) {
  auto& services = platform::Services::current();
  // Certificate enrolment comes first, and a failure ends the run before any screen is shown.
  if (!enrolClientCertificate()) return 1;
  services.setCameraAuthorization(std::make_shared<platform::camera::CameraAuthorization>(
      platform::camera::AuthorizationStatus::authorized, services.mainQueue()));
  installFacePoseScript(std::filesystem::path(QUELLORA_HOST_DIR) / "face-scan.jsonl", services.clock(),
                        services.mainQueue());
  const DemoPassport passport;
  // A single picture, so the PictureSource repeats the same page for the whole run.
  filmPictures({passport.cameraFrame()});
  // The chip read lasts as on a phone, so the chip scan is seen while it reads.
  putOnVirtualReader(testing::TestPassport::make(passport.mrz[0] + passport.mrz[1]).chip(),
                     std::chrono::milliseconds(15));
  // The shared records are cleared, so a second run in the same process, as HomeScreensDemo makes,
  // starts without the first run's scans.
  PhotoID::shared().reset();
  Passport::shared().reset();
  FaceCapture::shared().reset();

  ScreenDemoOptions run = options;
  if (!run.taps) run.taps = std::filesystem::path(QUELLORA_HOST_DIR) / "flow-taps.jsonl";
  run.targetWait = kTargetWait;
  // The caller's seconds can lengthen the run but never cut it below kLongestRun.
  run.seconds = std::max(run.seconds, kLongestRun);
  std::printf("Verification flow: taps from %s\n", run.taps->string().c_str());
  auto outcome = std::make_shared<FlowOutcome>();
  const int status = runScreenDemo(root(outcome), run);
  std::printf("Host outcome: %d completion(s), %d cancel(s)", outcome->completions, outcome->cancels);
  if (outcome->result) {
    std::printf("; result %s%s", outcome->result->isSuccessful ? "verified" : "not verified",
                outcome->result->errorMessage ? (": " + *outcome->result->errorMessage).c_str() : "");
  }
  std::printf("\n");
  // Success needs a clean run, exactly one completion and no cancel; two completions also count as
  // failure.
  return status == 0 && outcome->completions == 1 && outcome->cancels == 0 ? 0 : 1;
}

}  // namespace QuelloraHost
