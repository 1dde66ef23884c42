/*
 * Tests the camera capture view's outline geometry, its outline overlay and its camera permission
 * flow, then the document type and configuration values. `outlineRect` is called directly with a
 * normalised box and a view size. The other view tests host `CameraCaptureView` in a `ScreenHost`
 * beside a `PreviewHarness` and send observation lists through `objectObservationsSubject()`.
 * Nothing the view queues is seen until the harness runs its queues. The overlay is found by name
 * on the hosted node's layer, and the engine is reached through the preview controller's
 * coordinator.
 */
#include <gtest/gtest.h>

#include "capture/CaptureSubjects.h"
#include "components/ScreenAlertPresenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HostedNode.h"
#include "platform/ui/ScreenHost.h"
#include "quellora/QuelloraVerificationView.h"
#include "screens/document/CameraCaptureView.h"
#include "tests/screens_document/PreviewHarness.h"

namespace Quellora::test {
namespace {
using namespace platform::ui;

// Wraps a face observation with confidence 0.9 under the given kind. The default box is the
// normalised square centred in the frame, half its width and half its height.
DetectedObject detected(const std::string& kind, platform::CGRect box = {{0.25, 0.25}, {0.5, 0.5}}) {
  return {platform::vision::FaceObservation{box, 0.9}, kind};
}

TEST(CameraCaptureViewTest, OutlinesScaleByKind) {
  // Each kind maps to its own outline. The lowercase "document" case gives exactly the plain box,
  // x = 0.25 * 400 = 100, y = 0.25 * 700 = 175, w = 0.5 * 400 = 200, h = 0.5 * 700 = 350, so kinds
  // match case-sensitively and an unmatched kind keeps the box as it is.
  const struct {
    const char* kind;
    Rect expected;
  } cases[] = {{"Face", {{70, 157.5}, {340, 490}}},
               {"Document", {{90, 262.5}, {199, 297.5}}},
               {"Barcode", {{95, 201.25}, {180, 280}}},
               {"document", {{100, 175}, {200, 350}}}};
  for (const auto& c : cases) {
    // The normalised box is scaled by the view size {400, 700} before any per-kind change.
    const Rect r = CameraCaptureView::outlineRect(c.kind, {{0.25, 0.25}, {0.5, 0.5}}, {400, 700});
    EXPECT_NEAR(r.origin.x, c.expected.origin.x, 1e-9) << c.kind;
    EXPECT_NEAR(r.origin.y, c.expected.origin.y, 1e-9) << c.kind;
    EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-9) << c.kind;
    EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-9) << c.kind;
  }
}

TEST(CameraCaptureViewTest, EachListReplacesTheOutlinesAndDocumentsFollowTheirSetting) {
  PreviewHarness h;
  auto defaults = platform::Services::current().userDefaults();
  // The target outline setting is turned on before the host is built, so the overlay is attached
  // when the view sets up.
  defaults->set("displayTargetObjectOutline", true);
  ScreenHost host(View(CameraCaptureView{}), {.size = Size{393, 852}});
  h.runQueues();
  host.runUntilIdle();
  auto& node = dynamic_cast<HostedNode&>(host.find(byKind("Hosted")).one().node());
  auto overlay = node.view->layer->find("overlayLayer");
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(overlay->superlayer());  // attached: the setting was on at set-up
  // Three objects go in. With the document outline setting off, only "Document" is dropped, and
  // "Face" and the lowercase "document" each get a sublayer.
  objectObservationsSubject().send({detected("Face"), detected("Document"), detected("document")});
  EXPECT_EQ(overlay->sublayers().size(), 0u);  // never within the sender's call
  h.runQueues();
  EXPECT_EQ(overlay->sublayers().size(), 2u);  // the document outline is off
  // A setting changed after set-up still applies to the next list sent, so the one "Document"
  // object gives one outline.
  defaults->set("displayDocumentOutline", true);
  objectObservationsSubject().send({detected("Document")});
  h.runQueues();
  EXPECT_EQ(overlay->sublayers().size(), 1u);
  // An empty list removes every outline.
  objectObservationsSubject().send({});
  h.runQueues();
  EXPECT_EQ(overlay->sublayers().size(), 0u);
  // The view never sets up or starts its engine.
  auto coordinator = std::static_pointer_cast<CameraCaptureView::Coordinator>(
      std::dynamic_pointer_cast<PreviewControllerView>(node.view)->coordinator.lock());
  // The coordinator is held weakly by the controller and is locked here. No configuration was
  // committed to the session.
  EXPECT_EQ(coordinator->engine()->captureSession()->committedConfigurations(), 0);
  EXPECT_EQ(h.sessionStarts, 0);
}

// Whatever the camera permission, the view asks for it without a log line;
// refusals still bring the settings alert.
TEST(CameraCaptureViewTest, AsksForTheCameraWithoutLogging) {
  using platform::camera::AuthorizationStatus;
  // Each case gives a starting permission status, the answer the prompt will give, and whether the
  // settings alert must show.
  const struct {
    AuthorizationStatus status;
    bool promptAnswer;
    bool alert;
  } cases[] = {{AuthorizationStatus::authorized, true, false},
               {AuthorizationStatus::denied, true, true},
               {AuthorizationStatus::restricted, true, true},
               {AuthorizationStatus::notDetermined, true, false},
               {AuthorizationStatus::notDetermined, false, true}};
  for (const auto& c : cases) {
    // The name labels each failed expectation with its status number and prompt answer.
    const std::string name = "status " + std::to_string(int(c.status)) + (c.promptAnswer ? ", granted" : ", refused");
    PreviewHarness h(c.status);
    h.authorization->setPromptAnswer(c.promptAnswer);
    ScreenHost host(View(CameraCaptureView{}), {.size = Size{393, 852}});
    auto presenter = ScreenAlertPresenter::install(host);
    // Three rounds of queues and host are run so that any chain of queued steps ends before the
    // checks.
    for (int i = 0; i < 3; ++i) {
      h.runQueues();
      host.runUntilIdle();
    }
    // The alert shows only for denied, for restricted, and for a refused prompt.
    EXPECT_EQ(bool(host.alert()), c.alert) << name;
    // Only the engine's device check at its creation logs.
    for (const auto& entry : LogManager::shared().logs()) {
      EXPECT_EQ(entry.source, "UIDeviceExtension") << name << ": " << entry.message;
    }
    // The presenter is detached before the next case installs one on its own host.
    presenter->detach();
  }
}

// Raw values 1 and 2 are the only valid ones. Both 0 and 3 give no type.
TEST(DocumentTypeTest, RawValuesNamesAndCases) {
  using DocumentType = QuelloraVerificationView::DocumentType;
  EXPECT_FALSE(DocumentType::fromRawValue(0));
  EXPECT_FALSE(DocumentType::fromRawValue(3));
  EXPECT_EQ(DocumentType::fromRawValue(1), DocumentType(DocumentType::photoID));
  // ASSERT here because the next line dereferences this optional.
  ASSERT_EQ(DocumentType::fromRawValue(2), DocumentType(DocumentType::passport));
  EXPECT_EQ(DocumentType::fromRawValue(2)->displayName(), "Passport");
  EXPECT_EQ(DocumentType(DocumentType::photoID).displayName(), "Photo ID");
  const auto all = DocumentType::allCases();
  EXPECT_EQ(all[0], DocumentType::photoID);
  EXPECT_EQ(all[1], DocumentType::passport);
  using Configuration = QuelloraVerificationView::Configuration;
  // With no second argument, developer mode is off.
  const Configuration a(7, std::nullopt, QuelloraVerificationView::QuelloraEnvironment::qa, DocumentType::passport);
  EXPECT_FALSE(a.isDeveloperMode);
  EXPECT_EQ(a.preferredDocumentType, DocumentType(DocumentType::passport));
  // Configurations that differ only in the second argument compare unequal.
  EXPECT_NE(a, Configuration(7, 1, QuelloraVerificationView::QuelloraEnvironment::qa, DocumentType::passport));
}

}  // namespace
}  // namespace Quellora::test
