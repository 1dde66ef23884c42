/*
 * Builds the liveness screen, keeping its per-screen state in the context: segment progress, the
 * alert flag, the stage, the alignment direction, a shared LivenessFiles and a completion timer
 * slot. It passes the bindings and the files to LivenessViewContainer, which does the capture.
 * Each build reads the stage once to choose the overlay: the positioning guide and face outline at
 * initialInstructions, the segment ring at guidedMeshCapture, only the hint at capturePhoto and
 * calibrating, and the check mark once completed. Appearance resets state and then checks camera
 * access. Disappearance cancels the pending completion before resetting and deleting the temporary
 * files.
 */
#include "screens/face/LivenessView.h"

#include <filesystem>

#include "capture/FaceCapture.h"
#include "capture/ScannedFace.h"
#include "platform/Services.h"
#include "platform/camera/CameraAuthorization.h"
#include "platform/device/SettingsOpener.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimerSlot.h"
#include "platform/ui/Views.h"
#include "quellora/LogManager.h"
#include "screens/face/FacePositioningView.h"
#include "screens/face/ProgressCircleView.h"

namespace Quellora {
using namespace platform::ui;
using platform::camera::AuthorizationStatus;

namespace {
constexpr std::string_view kSource = "LivenessView";

// Eight entries, one per ring segment, the same count ProgressCircleView draws.
std::vector<SegmentState> unvisited() { return std::vector<SegmentState>(8, SegmentState::notVisited); }

// The log and this run's mesh folder; a missing item or a failed removal is ignored.
void clearTempFiles(const LivenessFiles& files) {
  // Passing an error_code selects the non-throwing overloads of remove and remove_all; one code
  // object serves both calls and is never read.
  std::error_code ignored;
  std::filesystem::remove(files.logFile(), ignored);
  std::filesystem::remove_all(files.runFolder(), ignored);
}

void openAppSettings() { platform::SettingsOpener::shared().open(platform::SettingsOpener::openSettingsURLString); }

void checkCameraAccess(const StateHandle<bool>& showAlert) {
  // Only notDetermined asks the user. A denial in the reply is routed through the main queue
  // captured here before it touches the state; a grant does nothing further.
  auto authorization = platform::Services::current().cameraAuthorization();
  switch (authorization->status()) {
    case AuthorizationStatus::notDetermined:
      authorization->requestAccess([showAlert, main = platform::Services::current().mainQueue()](bool granted) {
        if (!granted) main->async([showAlert] { showAlert.set(true); });
      });
      break;
    case AuthorizationStatus::restricted:
    // Restricted and denied both raise the Settings alert at once, without asking.
    case AuthorizationStatus::denied: showAlert.set(true); break;
    case AuthorizationStatus::authorized: logDebug("Camera is Authorized", kSource); break;
  }
}

// Looks the key up in the "Localizable" table of the main bundle for the given language, so the
// alert texts come from the main bundle rather than the kit.
std::string hostText(const std::string& key, const std::string& language) {
  return platform::Services::current().mainBundle()->localizedString(key, "Localizable", language);
}
}  // namespace

View LivenessView::body(Ctx& ctx) const {
  auto segmentStatus = ctx.state<std::vector<SegmentState>>("segmentStatus", unvisited());
  auto showAlert = ctx.state<bool>("showAlert", false);
  auto processingStage = ctx.state<ProcessingStage>("processingStage", ProcessingStage::initialInstructions);
  auto alignmentDirection = ctx.state<std::string>("alignmentDirection", "");
  // Held by pointer: the disappearance handler deletes the paths of the same object whose copy is
  // handed to the container.
  auto files = ctx.stateObject<LivenessFiles>(
      "files", [] { return std::make_shared<LivenessFiles>(LivenessFiles::inDataHome()); });
  // The pending 3.0 s completion action.
  auto completion = ctx.stateObject<TimerSlot>("completion", [] { return std::make_shared<TimerSlot>(); });

  // Resets only the screen's own state and its bindings. It runs on appearance (through
  // resetState) and on disappearance; *this is captured so the bindings outlive body.
  auto resetViewState = [*this, segmentStatus, showAlert, processingStage, alignmentDirection] {
    instructionText.set("");
    hintText.set("");
    processingComplete.set(false);
    scene.set(nullptr);
    segmentStatus.set(unvisited());
    showAlert.set(false);
    processingStage.set(ProcessingStage::initialInstructions);
    alignmentDirection.set("");
  };
  // Clearing the shared scanned-mesh and face-capture records happens only on appearance, so a
  // finished run's records stay set after the screen disappears.
  auto resetState = [resetViewState] {
    resetViewState();
    ScannedFace::shared().setScannedMeshes({});
    FaceCapture::shared().setCapturedImage(std::nullopt);
    FaceCapture::shared().setFaceMeshData(std::nullopt);
  };

  // Read once per build; every overlay choice below uses this value.
  const ProcessingStage stage = processingStage.get();
  View container = LivenessViewContainer{instructionText,         hintText,
                                         scene,                   segmentStatus.binding(),
                                         processingStage.binding(), alignmentDirection.binding(),
                                         *files};
  // Left empty for capturePhoto and calibrating, so only the hint sits over the container then.
  View guide;
  if (stage == ProcessingStage::initialInstructions) {
    guide = Group({View(FacePositioningView{alignmentDirection.get()}).zIndex(1),
                   View(Image::kitAsset("face_overlay").resizable())
                       .opacity(0.5)
                       .frame({.width = 360, .height = 360})
                       .zIndex(2)});
  } else if (stage == ProcessingStage::guidedMeshCapture) {
    guide = View(ProgressCircleView{segmentStatus.binding()}).opacity(0.5).frame({.width = 330, .height = 330}).zIndex(1);
  }
  View hint = Text::verbatim(hintText.get())
                  .foregroundColor(Color::white())
                  .background(Color::black().opacity(0.5))
                  .multilineTextAlignment(TextAlignment::center)
                  .padding();
  View checkMark = View(Image::symbol("checkmark.circle").resizable())
                       .frame({.width = 100, .height = 100})
                       .foregroundColor(Color::system("systemGreen"))
                       .transition(Transition::opacity)
                       .onAppear([completion, processingComplete = processingComplete, guard = ctx.lifetime()] {
                         // Runs when the check mark appears, which only happens at the completed
                         // stage. ctx.lifetime() is passed as the guard, and after completionDelay
                         // the flag is set to true inside an animation.
                         completion->start(
                             completionDelay,
                             [processingComplete] {
                               withAnimation(Animation{}, [processingComplete] { processingComplete.set(true); });
                             },
                             guard);
                       })
                       .testId("livenessCheckMark");

  // Picks the language of the three localized alert strings; the "Cancel" label is passed as it
  // stands.
  const std::string language = ctx[env::locale];
  return ZStack({container,
                 If(stage != ProcessingStage::completed, Group({guide, hint}), checkMark)})
      .onAppear([resetState, showAlert] {
        resetState();
        checkCameraAccess(showAlert);
      })
      .onDisappear([resetViewState, completion, files] {
        // Cancelled first so a pending completion cannot set processingComplete after the reset
        // below.
        completion->cancel();
        resetViewState();
        clearTempFiles(*files);
      })
      .onChange<ProcessingStage>(stage,
                                 [onCaptureCompleted = onCaptureCompleted](const ProcessingStage&, const ProcessingStage& now) {
                                   // The old value is ignored; only a transition into completed
                                   // calls the callback, independent of the check-mark timer.
                                   if (now == ProcessingStage::completed && onCaptureCompleted) onCaptureCompleted();
                                 })
      .alert(hostText("Camera Access Needed", language), showAlert.binding(),
             {AlertButton{hostText("Settings", language), AlertButton::Role::standard, openAppSettings},
              AlertButton{"Cancel", AlertButton::Role::cancel}},
             hostText("Please enable camera access in Settings.", language))
      .testId("LivenessView");
}

}  // namespace Quellora
