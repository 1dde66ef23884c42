/*
 * Tests the engine's metadata handling, session reset and photo capture through EngineHarness.
 * deliverMetadata hands batches straight to the engine, and run starts the session over a scripted
 * still frame so a photo has a running session and a picture. Results are read from the active
 * document's payloads and flags, sounds played, the metadata output's type list, committed
 * configurations, recorded photo settings and the engine's log lines.
 */
#include <gtest/gtest.h>

#include "capture/PhotoCaptureDelegate.h"
#include "platform/camera/PhotoOutput.h"
#include "tests/capture/EngineHarness.h"

using namespace Quellora;
using namespace Quellora::test;
using namespace Quellora::platform::camera;
using nlohmann::json;

namespace {
// Log channel searched for the engine's messages.
constexpr const char* engineLog = "CameraCaptureManager";

// A pdf417 object with an empty box; nullopt models a code with no readable text.
MetadataObject code(std::optional<std::string> text) { return {MetadataObjectType::pdf417, {}, std::move(text)}; }
MetadataObject face() { return {MetadataObjectType::face, {{0.2, 0.2}, {0.3, 0.3}}, std::nullopt}; }

// Starts the session over a still picture and delivers one frame.
void run(EngineHarness& h) {
  auto source = scripted(h.inputDevice(), true);
  // A 64x36 solid frame, which the photo tests expect back as a 64-wide picture.
  source->addFrame(solidFrame(cv::Scalar(30, 90, 150), 64, 36));
  h.engine->captureSession()->startRunning();
  // Lets time pass before pump so the still frame is delivered.
  h.advance(0.05);
  h.engine->captureSession()->pump();
}
}  // namespace

// Only the first pdf417 object in a batch counts: in the first batch it has no text, so "second"
// is not taken either, and later the face ahead of "first" does not stop "first" from being handed
// over with exactly one sound.
TEST(CameraMetadataTest, FirstCodeIsHandedOverWithOneVibrationAndBothKindsAreRemovedOnce) {
  auto document = std::make_shared<TestDocument>();
  EngineHarness h("iPhone15,2");
  auto engine = h.makeEngine(document);
  h.deliverMetadata({code(std::nullopt), code("second")});  // the first code has no text: nothing
  EXPECT_TRUE(document->payloads.empty());
  h.deliverMetadata({face(), code("first"), code("second")});
  EXPECT_EQ(document->payloads, std::vector<std::string>{"first"});
  EXPECT_EQ(h.sounds->played(), std::vector<uint32_t>{4095});
  EXPECT_TRUE(engine->metadataDetectedBarcode());
  EXPECT_TRUE(engine->metadataDetectedFace());
  EXPECT_TRUE(document->metadataFaceDetected());
  // Both flags are already set, so this batch adds no payload even though the type removal has not
  // run yet.
  h.deliverMetadata({face(), code("again")});  // before the removal ran: ignored by the flags
  EXPECT_EQ(document->payloads.size(), 1u);
  // runQueues lets the queued removal of the metadata types run.
  h.runQueues();
  EXPECT_TRUE(h.metadataOutput()->metadataObjectTypes().empty());
  int updates = 0;
  // Exactly one update line shows the removal ran once for both kinds.
  for (const auto& line : h.lines(engineLog)) updates += line == "DEBUG Updated metadata types after detection: []";
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(h.logged(engineLog, "DEBUG Processed barcode via metadata for PhotoID"));
  EXPECT_TRUE(h.logged(engineLog, "DEBUG Detected face via metadata for PhotoID"));
}

// The passport-like document takes the face but no code or sound, a base Document records neither,
// and with no active document each batch logs a warning, the empty one included, which gives 2.
TEST(CameraMetadataTest, PassportLikeDocumentIgnoresCodesAndBaseRecordIgnoresAll) {
  auto passport = std::make_shared<TestDocument>("Passport", false, true);
  EngineHarness h("iPhone15,2");
  auto engine = h.makeEngine(passport);
  h.deliverMetadata({code("x"), face()});
  h.runQueues();
  EXPECT_TRUE(passport->payloads.empty());
  EXPECT_TRUE(h.sounds->played().empty());
  EXPECT_TRUE(passport->metadataFaceDetected());
  EXPECT_TRUE(h.metadataOutput()->metadataObjectTypes().empty());

  auto base = std::make_shared<Document>("Other");
  engine->setActiveDocument(base);
  h.deliverMetadata({code("x"), face()});
  EXPECT_FALSE(base->barcodeProcessed());
  EXPECT_FALSE(base->metadataFaceDetected());

  engine->setActiveDocument(nullptr);
  h.deliverMetadata({face()});
  h.deliverMetadata({});
  int warnings = 0;
  for (const auto& line : h.lines(engineLog)) warnings += line == "WARN No active document set, cannot process metadata.";
  EXPECT_EQ(warnings, 2);
}

// After the scan is marked complete (twice, with the same effect), the session stays stopped, a
// reset keeps the barcode flag, and no second configuration is committed.
TEST(CameraSessionControlTest, ResetAfterCompletionKeepsTheSessionStoppedAndTheFlags) {
  auto document = std::make_shared<TestDocument>();
  document->setBarcodeProcessed(true);
  EngineHarness h("iPhone15,2");
  auto engine = h.makeEngine(document);
  run(h);
  ASSERT_TRUE(engine->captureSession()->isRunning());
  engine->markScanComplete();
  engine->markScanComplete();
  EXPECT_FALSE(engine->captureSession()->isRunning());
  engine->resetCaptureSession();
  h.runQueues();
  EXPECT_TRUE(h.logged(engineLog, "DEBUG Session reset requested but scan was completed - keeping session stopped"));
  EXPECT_TRUE(document->barcodeProcessed());
  EXPECT_EQ(engine->captureSession()->committedConfigurations(), 1);
  // The reset subject no longer reaches the engine.
  engine->resetCaptureSessionSubject().send(true);
  h.runQueues();
  EXPECT_EQ(engine->captureSession()->committedConfigurations(), 1);
}

// Before completion, the reset subject reconfigures (commit 2) without restarting the session and
// resets minimumZoomLevel from 2.0 to 1.0; resetCaptureSession also clears the barcode flag and
// commits a third time.
TEST(CameraSessionControlTest, ResetSubjectAndResetBeforeCompletionSetUpAgainWithoutStarting) {
  auto document = std::make_shared<TestDocument>();
  document->setBarcodeProcessed(true);
  EngineHarness h("iPhone15,2");
  auto engine = h.makeEngine(document, Position::back, 2.0);
  run(h);
  engine->resetCaptureSessionSubject().send(true);
  h.runQueues();
  EXPECT_EQ(engine->captureSession()->committedConfigurations(), 2);
  EXPECT_FALSE(engine->captureSession()->isRunning());
  EXPECT_EQ(engine->minimumZoomLevel(), 1.0);
  EXPECT_TRUE(h.logged(engineLog, "DEBUG Reconfiguration complete, restarting session if needed."));
  engine->resetCaptureSession();
  h.runQueues();
  EXPECT_FALSE(document->barcodeProcessed());
  EXPECT_EQ(engine->captureSession()->committedConfigurations(), 3);
  EXPECT_TRUE(h.logged(engineLog, "DEBUG Reset complete, restarting session if needed."));
}

// capturePhoto is refused while the session is stopped; once running, it records one settings set
// (4032x3024, flash off, distortion correction on and stabilisation off) and stores the 64-wide
// still frame.
TEST(CameraSessionControlTest, PhotoSettingsAndItsPicture) {
  EngineHarness h("iPhone15,2");
  auto engine = h.makeEngine();
  engine->capturePhoto();
  EXPECT_TRUE(h.logged(engineLog, "DEBUG Capture session is not running, cannot capture photo"));
  run(h);
  engine->capturePhoto();
  h.runQueues();
  std::shared_ptr<PhotoOutput> photos;
  for (const auto& output : engine->captureSession()->outputs())
    if (auto p = std::dynamic_pointer_cast<PhotoOutput>(output)) photos = p;
  ASSERT_TRUE(photos);
  ASSERT_EQ(photos->recordedSettings().size(), 1u);
  const auto settings = photos->recordedSettings()[0];
  EXPECT_EQ(settings.maxPhotoWidth, 4032);
  EXPECT_EQ(settings.maxPhotoHeight, 3024);
  EXPECT_EQ(settings.flashMode, FlashMode::off);
  EXPECT_TRUE(settings.autoContentAwareDistortionCorrectionEnabled);  // the triple camera has it
  EXPECT_FALSE(settings.autoStillImageStabilizationEnabled);
  const auto photo = engine->scannedImage()->capturedImage();
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->size().width, 64);

  h.inputDevice()->faults().photoUndecodable = true;
  // Cleared first so the check below shows whether the failing capture stored a picture.
  engine->scannedImage()->setCapturedImage(std::nullopt);
  engine->capturePhoto();
  h.runQueues();
  EXPECT_FALSE(engine->scannedImage()->capturedImage());
  EXPECT_TRUE(h.logged(engineLog, "ERROR Error capturing photo: Failed to process photo data"));
}

// On a telephoto-only device the settings flip: stabilisation is requested and distortion
// correction is not.
TEST(CameraSessionControlTest, WithoutDistortionCorrectionThePhotoAsksForStabilisation) {
  EngineHarness h("iPhone15,2", [](json& devices) { removeDevices(devices, {"back-triple", "back-dual", "back-wide"}); });
  // Created directly rather than through makeEngine, so the set-up can name the telephoto camera.
  h.engine = CameraCaptureManager::create();
  h.engine->setupCaptureSession(DeviceType::builtInTelephotoCamera);
  h.runQueues();
  run(h);
  h.engine->capturePhoto();
  h.runQueues();
  for (const auto& output : h.engine->captureSession()->outputs())
    if (auto p = std::dynamic_pointer_cast<PhotoOutput>(output)) {
      ASSERT_EQ(p->recordedSettings().size(), 1u);
      EXPECT_TRUE(p->recordedSettings()[0].autoStillImageStabilizationEnabled);
      EXPECT_FALSE(p->recordedSettings()[0].autoContentAwareDistortionCorrectionEnabled);
    }
}

// Undecodable file data with no error becomes a PhotoCaptureError with code -1, the message
// "Failed to process photo data" and no image; an error that is passed in is forwarded with its
// own code.
TEST(CameraSessionControlTest, PhotoDelegateTurnsUndecodableDataIntoThePhotoCaptureError) {
  std::optional<PhotoError> seen;
  bool hadImage = true;
  Quellora::PhotoCaptureDelegate delegate([&](auto image, auto error) {
    hadImage = image.has_value();
    seen = error;
  });
  CapturePhoto photo;
  photo.fileData = Bytes{1, 2, 3};
  auto output = PhotoOutput::create();
  delegate.photoOutput(*output, photo, std::nullopt);
  ASSERT_TRUE(seen);
  EXPECT_FALSE(hadImage);
  EXPECT_EQ(seen->domain, "PhotoCaptureError");
  EXPECT_EQ(seen->code, -1);
  EXPECT_EQ(seen->localizedDescription, "Failed to process photo data");
  delegate.photoOutput(*output, photo, PhotoError{"AVFoundationErrorDomain", -11800, "x"});
  EXPECT_EQ(seen->code, -11800);
}

// The older model's session has no photo output, so capturePhoto logs and returns.
TEST(CameraSessionControlTest, OlderPhoneSessionHasNoPhotoOutputSoAPhotoIsRefusedCleanly) {
  EngineHarness h("iPhone13,2");
  auto engine = h.makeEngine();
  run(h);
  engine->capturePhoto();  // strict camera: capturing on an unattached output would be a misuse
  h.runQueues();
  EXPECT_TRUE(h.logged(engineLog, "DEBUG No photo output on the capture session, cannot capture photo"));
}
