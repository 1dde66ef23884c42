/*
 * Builds the shared entry screen for approval and authentication requests. A DecisionEntryModel,
 * kept in view state under "model", receives each yes or no answer. The environment's
 * AppNotificationState supplies the request id the model uses to tell whether this request is
 * already answered. The request screen gets yes, no and cancel callbacks. A submitting overlay
 * sits above it while the model reports a response in flight. ApprovalView and
 * AuthenticationRequestEntryView only forward their callbacks with their kind.
 */
#include "screens/auth/DecisionEntryView.h"

#include "platform/ui/Ctx.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "quellora/AppNotificationState.h"
#include "quellora/ApprovalView.h"
#include "quellora/AuthenticationRequestEntryView.h"
#include "screens/auth/RequestScreen.h"

namespace Quellora {
using namespace platform::ui;

View DecisionEntryView::body(Ctx& ctx) const {
  // The factory captures kind by value and runs when the "model" state is first made.
  auto model = ctx.stateObject<DecisionEntryModel>("model", [kind = kind] {
    return std::make_shared<DecisionEntryModel>(kind);
  });
  auto environmentObject =
      std::static_pointer_cast<AppNotificationState>(ctx.environment().object(typeid(AppNotificationState)));
  // This compares addresses, not contents: any other AppNotificationState instance, or none, gives
  // false, and the flag travels with every answer to handleDecision.
  const bool environmentIsShared = environmentObject.get() == &AppNotificationState::shared();
  // Closures hold only a weak reference, so child views never keep the model alive; once it is
  // gone a tap does nothing.
  std::weak_ptr<DecisionEntryModel> weak = model;
  // The outer call fixes the answer string, so decide("yes") yields a closure that later passes
  // "yes", and decide("no") one that passes "no".
  auto decide = [weak, environmentIsShared, onCompletion = onCompletion](std::string decision) {
    return [weak, environmentIsShared, onCompletion, decision] {
      if (auto m = weak.lock()) m->handleDecision(decision, environmentIsShared, onCompletion);
    };
  };
  // Leaving calls the host at once, also while an answer is in flight (that one still reports).
  auto cancel = [onCancel = onCancel] {
    if (onCancel) onCancel();
  };
  RequestScreenCallbacks callbacks{decide("yes"), decide("no"), cancel};
  // With no environment object the id is empty, and the model is asked about nullopt.
  const auto requestId = environmentObject ? environmentObject->requestId() : std::nullopt;
  const bool answered = model->responseDelivered(requestId);
  View screen = kind == DecisionEntryKind::approval ? View(ApprovalRequestView{callbacks, answered})
                                                    : View(AuthenticationRequestRequestView{callbacks, answered});
  View overlay = Optional(model->isSubmittingResponse()
                              ? std::optional<View>(
                                    VStack({ProgressView(), Text(LocalizedKey{"Submitting response…", BundleKind::host})})
                                        .padding(24)
                                        .background(View(Material::ultraThin))
                                        .cornerRadius(16)
                                        .testId("submittingOverlay"))
                              : std::nullopt);
  return NavigationStack(
             ZStack({VStack({screen})
                         .navigationBarTitleDisplayMode(TitleDisplayMode::inlineTitle)
                         .toolbar({ToolbarItem{ToolbarItem::Placement::leading,
                                               Button(Text(LocalizedKey{"Cancel", BundleKind::host}), cancel)
                                                   .testId("cancelToolbarButton")}}),
                     overlay}))
      .onAppear([weak, requestId] {
        // The request id captured at this render is handed over when the screen appears.
        if (auto m = weak.lock()) m->appeared(requestId);
      });
}

View ApprovalView::body(Ctx&) const { return DecisionEntryView{DecisionEntryKind::approval, onCompletion, onCancel}; }

View AuthenticationRequestEntryView::body(Ctx&) const {
  return DecisionEntryView{DecisionEntryKind::authentication, onCompletion, onCancel};
}

}  // namespace Quellora
