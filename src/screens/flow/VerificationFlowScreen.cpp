/*
 * Renders whichever step the flow is on. The body observes the flow, asks a fresh Builders for the
 * current step's screen and keys that screen by the step's name. Builders wires every callback to
 * the flow through weak pointers, so no screen keeps the flow alive. Its strong pointer only reads
 * values that some screens are built from.
 */
#include "screens/flow/VerificationFlowScreen.h"

#include <limits>

#include "components/DocumentRecaptureNotificationView.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Views.h"
#include "screens/document/ScanIDFrontView.h"
#include "screens/document/ScanIDIntroView.h"
#include "screens/document/ScanPassportIntroView.h"
#include "screens/document/ScanPassportView.h"
#include "screens/document/SelectDocumentTypeView.h"
#include "screens/face/FaceScanIntroView.h"
#include "screens/face/FaceScanRetryView.h"
#include "screens/face/FaceScanView.h"
#include "screens/flow/VerificationFlow.h"
#include "screens/flow/VerificationProcessingView.h"
#include "screens/flow/VerificationScreenView.h"
#include "screens/flow/VerificationSteps.h"
#include "screens/passport/ScanChipIntroView.h"
#include "screens/passport/ScanChipView.h"

namespace Quellora {
using namespace platform::ui;
using K = VerificationStep::Kind;

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The builders of the steps' screens; every callback reports an event to the flow.
class Builders {
 public:
  // weak_ is declared before flow_, so it is initialized from flow before flow is moved away;
  // swapping the two fields would leave weak_ empty.
  Builders(std::shared_ptr<VerificationFlow> flow, QuelloraVerificationView::QuelloraEnvironment environment)
      : weak_(flow), flow_(std::move(flow)), environment_(environment) {}

  // The recapture screen reads the step's recaptureType, so that step must carry one.
  View build(const VerificationStep& step) const {
    switch (step.kind) {
      case K::documentRecapture: return documentRecaptureView(*step.recaptureType);
      case K::introduction: return introductionView();
      case K::faceIntro: return faceIntroView();
      case K::faceScanning: return faceScanView();
      case K::faceRetry: return faceRetryView();
      case K::documentSelection: return documentSelectionView();
      case K::documentIntro: return documentIntroView();
      case K::documentFront: return documentFrontView();
      case K::documentBackIntro: return documentBackIntroView();
      case K::documentBack: return documentBackView();
      case K::passportIntro: return passportIntroView();
      case K::passportScan: return passportScanView();
      case K::chipIntro: return chipIntroView();
      case K::chipScan: return chipScanView();
      case K::oktaIDCollection: return oktaIDCollectionView();
      case K::processing: return processingView();
      case K::completionScreen: return completionScreenView();
    }
    // Reached only for a kind value outside the listed cases.
    return EmptyView();
  }

 private:
  // The callback captures the weak pointer and the event, and it does nothing once the flow is
  // gone.
  std::function<void()> send(FlowEvent event) const {
    return [weak = weak_, event] {
      if (auto flow = weak.lock()) flow->handle(event);
    };
  }

  View introductionView() const {
    // The introduction also receives the environment handed down from the view.
    return View(VerificationSteps{environment_, send(FlowEvent::complete), send(FlowEvent::back)});
  }

  View faceIntroView() const { return View(FaceScanIntroView{send(FlowEvent::complete), send(FlowEvent::back)}); }
  View faceScanView() const {
    return View(FaceScanView{send(FlowEvent::complete), send(FlowEvent::back), send(FlowEvent::retry)});
  }
  View faceRetryView() const { return View(FaceScanRetryView{send(FlowEvent::retry), send(FlowEvent::back)}); }
  View documentIntroView() const { return View(ScanIDIntroView{send(FlowEvent::complete), send(FlowEvent::back)}); }
  View documentFrontView() const { return View(ScanIDFrontView{send(FlowEvent::complete), send(FlowEvent::back)}); }
  View documentBackIntroView() const {
    return View(ScanIDBackIntroView{send(FlowEvent::complete), send(FlowEvent::back)});
  }
  View documentBackView() const { return View(ScanIDBackView{send(FlowEvent::complete), send(FlowEvent::back)}); }
  View passportIntroView() const {
    return View(ScanPassportIntroView{send(FlowEvent::complete), send(FlowEvent::back)});
  }
  View passportScanView() const { return View(ScanPassportView{send(FlowEvent::complete), send(FlowEvent::back)}); }
  View chipIntroView() const { return View(ScanChipIntroView{send(FlowEvent::complete), send(FlowEvent::back)}); }
  // The Okta step is never entered; it shows nothing.
  static View oktaIDCollectionView() { return EmptyView(); }

  // Any document type other than passport is reported as a photo ID choice.
  View documentSelectionView() const {
    return View(SelectDocumentTypeView{
        [weak = weak_](QuelloraVerificationView::DocumentType type) {
          if (auto flow = weak.lock()) {
            flow->handle(type == QuelloraVerificationView::DocumentType::passport ? FlowEvent::selectPassport
                                                                                  : FlowEvent::selectPhotoID);
          }
        },
        send(FlowEvent::back)});
  }

  View chipScanView() const {
    ScanChipView screen(send(FlowEvent::complete), send(FlowEvent::back), nullptr);
    // The rescan-page action reports rescanPage, which the flow maps back to passportScan.
    screen.onRescanPage = send(FlowEvent::rescanPage);
    return View(screen);
  }

  // The member ID and attempt count are read at build time, so a return to processing after a
  // registration failure starts with the updated values.
  View processingView() const {
    return View(VerificationProcessingView{
        flow_->verifiedMemberId(), flow_->oktaRegistrationAttempts(),
        [weak = weak_](const VerificationResult& result) {
          if (auto flow = weak.lock()) flow->handleResult(result);
        },
        [weak = weak_](const std::string& memberId, const std::string& message) {
          if (auto flow = weak.lock()) flow->handleOktaRegistrationFailure(memberId, message);
        },
        send(FlowEvent::back), nullptr});
  }

  View documentRecaptureView(DocumentRecaptureType type) const {
    // Accepting reports recapture and declining reports cancel; both act only while the recapture
    // step is current.
    return View(DocumentRecaptureNotificationView{type, send(FlowEvent::recapture), send(FlowEvent::cancel)});
  }

  View completionScreenView() const {
    // The result screen's back action is never called.
    return View(VerificationScreenView{flow_->verificationResult(), send(FlowEvent::complete), nullptr});
  }

  std::weak_ptr<VerificationFlow> weak_;
  std::shared_ptr<VerificationFlow> flow_;
  QuelloraVerificationView::QuelloraEnvironment environment_;
};
}  // namespace

// Observing the flow makes the body rerun when the flow changes. The screen is keyed by
// step.name(), with a matching "step:" test id. The unbounded max frame lets the step take all
// offered space over the system background.
View VerificationFlowScreen::body(Ctx& ctx) const {
  ctx.observe(*flow);
  const VerificationStep& step = flow->currentStep();
  return Group({Builders(flow, environment).build(step).id(step.name()).testId("step:" + step.name())})
      .frame(FlexibleFrame{.maxWidth = kInfinity, .maxHeight = kInfinity})
      .background(View(Color::system("systemBackground")).ignoresSafeArea());
}

}  // namespace Quellora
