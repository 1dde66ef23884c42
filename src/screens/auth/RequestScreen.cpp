/*
 * Builds the one request screen behind three pushed-request views: a fixed column with an image,
 * the pushed title and description, and one of three state blocks picked from the model's
 * shownState. RequestScreen::body keeps one RequestScreenModel per view state, observes its
 * BiometricGate, and starts the gate from a main-queue task once the screen is shown. onAppear
 * binds the model's ShownRequest to the request id read when the body was built, so a later
 * request turns the screen stale and shows the failure block. Only the authenticationRequestView
 * kind routes its answer buttons through handleAuthenticationDecision, which sends the response
 * off the main queue and calls onApprove or onDeny after a SUCCESS status; the other kinds call
 * the host callbacks directly.
 */
#include "screens/auth/RequestScreen.h"

#include <limits>

#include "components/CustomBackButtonView.h"
#include "components/GoNextButtonView.h"
#include "components/RelativeSize.h"
#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/RoundedCorners.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "quellora/AppNotificationState.h"
#include "quellora/AuthenticationResponseService.h"
#include "quellora/LogManager.h"
#include "theme/ColorManager.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

namespace {
// Log source for decision and state messages, and the gate's log source for the
// authenticationRequestView kind, as set in traitsOf.
constexpr const char* kDecisionSource = "AuthenticationRequestView";

// Per-kind texts and switches: startMessageOnConsole prints the start message to the console
// instead of the debug log, and showsActivity adds a spinner to the authenticating block.
struct Traits {
  BiometricGateTexts gate;
  std::string startMessage;
  bool startMessageOnConsole;
  std::string failureMessage;
  bool showsActivity;
};

// Only approval and authenticationRequest return inside the switch; authenticationRequestView
// breaks out and takes the final return, the only one with a non-empty fourth gate text and
// showsActivity set to true.
Traits traitsOf(RequestScreenKind kind) {
  switch (kind) {
    case RequestScreenKind::approval:
      return {{"Approval Authentication", "Authenticate to approve this request", "ApprovalRequestView", ""},
              "📱 ApprovalRequestView: Starting approval flow - triggering biometric authentication immediately",
              false,
              "Authentication required to proceed with approval request.",
              false};
    case RequestScreenKind::authenticationRequest:
      return {{"Authentication Request", "Authenticate to approve this request", "AuthenticationRequestRequestView",
               ""},
              "📱 AuthenticationRequestRequestView: Starting authentication flow - triggering biometric "
              "authentication immediately",
              true,
              "Authentication required to proceed with authentication request.",
              false};
    case RequestScreenKind::authenticationRequestView:
      break;
  }
  return {{"Authentication Request", "Authenticate to continue", kDecisionSource,
           "📱 AuthenticationRequestView: Starting authentication flow - triggering biometric authentication "
           "immediately"},
          "📱 AuthenticationRequestView: Preparing to start biometric authentication",
          false,
          "Authentication required to proceed with request.",
          true};
}

// Button labels are resolved from the kit bundle here, while hostText passes its key on as a
// LocalizedKey for the host bundle.
std::string kitText(const std::string& key) { return platform::Services::current().kitBundle()->localizedString(key); }
Text hostText(const std::string& key) { return Text(LocalizedKey{key, BundleKind::host}); }
const Color kGreen = Color::rgb(0.204, 0.780, 0.349);

// Formats an optional id for logs: 42 gives "42", an empty optional gives "nil".
std::string idText(const std::optional<int64_t>& id) { return id ? std::to_string(*id) : "nil"; }
}  // namespace

// The deleter does nothing, so an environment holding this pointer never deletes the singleton;
// body compares the environment object's address with the singleton's, so only this object lets
// the self-sending screen send.
std::shared_ptr<AppNotificationState> sharedNotificationStateObject() {
  return std::shared_ptr<AppNotificationState>(&AppNotificationState::shared(), [](AppNotificationState*) {});
}

// Each model builds its own gate from its kind's texts, so a new model always starts with a new
// gate.
RequestScreenModel::RequestScreenModel(RequestScreenKind kind)
    : kind_(kind), gate_(std::make_shared<BiometricGate>(traitsOf(kind).gate)) {}

// Staleness or a failed decision overrides the gate: if the gate is authenticated but another
// request arrived after display, the result is authenticationFailed, and the failure block
// replaces the answer buttons.
AuthenticationState RequestScreenModel::shownState() const {
  return decisionFailed_ || shown_.isStale() ? AuthenticationState::authenticationFailed : gate_->state();
}

// Each appearance binds again with a fresh ShownRequest state; the weak pointer keeps the
// subscription from holding the model alive.
void RequestScreenModel::appeared(std::optional<int64_t> requestId) {
  std::weak_ptr<RequestScreenModel> weak = weak_from_this();
  shown_.bind(requestId, [weak] {
    auto model = weak.lock();
    if (!model) return;
    model->objectWillChange().send();
    if (!model->shown_.isStale()) return;
    logError("[" + traitsOf(model->kind_).gate.logSource + "] Request " + idText(model->shown_.id()) +
                 " was replaced by another request; this screen answers nothing more",
             traitsOf(model->kind_).gate.logSource);
  });
  // Clears a failed decision from an earlier appearance so the new binding shows the gate's state
  // again; deliveredRequestId_ is kept, and decisionDelivered matches only if that same id is
  // bound again.
  if (decisionFailed_) {
    objectWillChange().send();
    decisionFailed_ = false;
  }
}

// Ends the send in flight and holds the screen on the failure block until the next appearance
// clears decisionFailed_.
void RequestScreenModel::failDecision() {
  objectWillChange().send();
  isSending_ = false;
  decisionFailed_ = true;
}

void RequestScreenModel::handleAuthenticationDecision(bool approved, bool environmentIsShared,
                                                      RequestScreenCallbacks callbacks) {
  const std::string value = approved ? "Approved" : "Deny";
  // Duplicate taps are dropped: any tap while a send is in flight, and any tap after a decision
  // for the bound id was delivered.
  if (isSending_ || decisionDelivered()) {
    logDebug("[AuthenticationRequestView] Decision \"" + value + "\" ignored: " +
                 (isSending_ ? "one is being sent" : "one was delivered"),
             kDecisionSource);
    return;
  }
  // A decision is taken only after the gate passed and while no earlier send has failed; this
  // return logs nothing.
  if (gate_->state() != AuthenticationState::authenticated || decisionFailed_) return;
  objectWillChange().send();
  // Set before the checks below, so a refused check goes through failDecision, which clears the
  // flag again and shows the failure block.
  isSending_ = true;
  logDebug("[AuthenticationRequestView] Sending authentication decision: " + value, kDecisionSource);
  const auto current = shown_.id();
  // Refused without sending when the environment object is not the singleton (no environment
  // object counts too), when no id is bound, or when stillShown sees another request in the shared
  // state, which also marks the binding stale.
  if (!environmentIsShared || !current || !shown_.stillShown()) {
    logError("[AuthenticationRequestView] Request id " + idText(AppNotificationState::shared().requestId()) +
                 " is not the request shown (" + idText(current) + "); nothing sent",
             kDecisionSource);
    failDecision();
    return;
  }
  // The worker holds the model only weakly and captures the id and callbacks by value, so the
  // response names the request bound at tap time even if the model is gone.
  std::weak_ptr<RequestScreenModel> weak = weak_from_this();
  auto main = platform::Services::current().mainQueue();
  platform::Task::run([weak, main, value, approved, current, callbacks = std::move(callbacks)] {
    // Runs on the task's thread; the result is handled back on the main queue, where the model's
    // fields are changed.
    const auto result = AuthenticationResponseService::shared().sendAuthenticationResponse(value, current);
    main->async([weak, result, approved, current, callbacks] {
      auto model = weak.lock();
      // If the model is gone, the response was still sent, but no callback runs.
      if (!model) return;
      // Success needs a result whose status equals "SUCCESS" ignoring ASCII case, so "success"
      // passes; a missing result or any other status fails the decision.
      if (!result || !platform::equalsIgnoringAsciiCase(result->status, "SUCCESS")) {
        logError(result ? "[AuthenticationRequestView] API call failed: " + result->message
                        : std::string("[AuthenticationRequestView] API call failed"),
                 kDecisionSource);
        model->failDecision();
        return;
      }
      logDebug("[AuthenticationRequestView] API call successful: " + result->message, kDecisionSource);
      model->objectWillChange().send();
      model->isSending_ = false;
      // The delivered id is recorded before the callback runs, so later taps for this request are
      // ignored and decisionDelivered disables the buttons.
      model->deliveredRequestId_ = current;
      logDebug(std::string("[AuthenticationRequestView] Calling ") + (approved ? "onApprove" : "onDeny") +
                   " callback",
               kDecisionSource);
      const auto& callback = approved ? callbacks.onApprove : callbacks.onDeny;
      if (callback) callback();
    });
  });
}

namespace {
// Shown while the gate has neither passed nor failed; showsActivity puts the spinner between the
// icon and the heading.
View authenticatingView(const SDKColorScheme& scheme, bool showsActivity) {
  std::vector<View> rows{Image::symbol("faceid").font(Font::system(120)).foregroundColor(scheme.secondaryColor())};
  if (showsActivity) rows.push_back(ProgressView().tint(scheme.secondaryColor()).scaleEffect(1.5));
  rows.push_back(hostText("Authenticating...")
                     .font(Font::system(getRelativeFontSize(18), FontWeight::semibold))
                     .foregroundColor(scheme.onBackgroundColor()));
  rows.push_back(hostText("Please authenticate to continue")
                     .font(Font::system(getRelativeFontSize(16)))
                     .foregroundColor(scheme.onBackgroundColor().opacity(0.7))
                     .multilineTextAlignment(TextAlignment::center));
  return VStack({.spacing = getRelativeHeight(24)}, std::move(rows))
      .frame({.width = viewRelativeWidth(353)})
      .padding(verticalEdges, getRelativeHeight(32))
      .testId("authenticatingView");
}

// The two answer buttons sit in an inner stack, and the whole stack is disabled once answered is
// true.
View authenticatedView(const std::function<void()>& approve, const std::function<void()>& deny, bool answered) {
  View denyLabel = Text::verbatim(kitText("button_deny"))
                       .font(Font::textStyle(TextStyle::title2))
                       .fontWeight(FontWeight::bold)
                       .foregroundColor(Color::white());
  View denyButton = Button(denyLabel.frame({.width = viewRelativeWidth(353), .height = getRelativeHeight(59)})
                               .background(RoundedCorners{12.58, 12.58, 12.58, 12.58}.fill(Color::red())),
                           deny)
                        .clipShape(RoundedRectangle(12.58))
                        .testId("denyButton");
  return VStack({.spacing = getRelativeHeight(16)},
                {Image::symbol("faceid").font(Font::system(80)).foregroundColor(kGreen),
                 hostText("Authentication Successful")
                     .font(Font::system(getRelativeFontSize(18), FontWeight::bold))
                     .foregroundColor(kGreen),
                 Spacer(0).frame({.height = getRelativeHeight(24)}),
                 VStack({.spacing = 12},
                        {View(GoNextButtonView{kitText("button_approve"), false, 0, false, approve})
                             .testId("approveButton"),
                         denyButton})
                     .disabled(answered)})
      .frame({.width = viewRelativeWidth(353)})
      .padding(verticalEdges, getRelativeHeight(20))
      .testId("authenticatedView");
}

// Shows the kind's failure message; the back button runs the passed action, which body sets to the
// guarded onCancel.
View authenticationFailedView(const SDKColorScheme& scheme, const std::string& message,
                              const std::function<void()>& back) {
  return VStack({.spacing = getRelativeHeight(20)},
                {Image::symbol("faceid").font(Font::system(100)).foregroundColor(Color::red()),
                 hostText("Face ID Authentication Failed")
                     .font(Font::system(getRelativeFontSize(22), FontWeight::bold))
                     .foregroundColor(Color::red())
                     .frame({.width = viewRelativeWidth(320)}),
                 hostText(message)
                     .font(Font::system(getRelativeFontSize(16)))
                     .foregroundColor(scheme.onBackgroundColor().opacity(0.7))
                     .frame({.width = viewRelativeWidth(320)}),
                 Spacer(0).frame({.height = getRelativeHeight(20)}),
                 View(GoNextButtonView{kitText("button_backHome"), false, 50, false, back}).testId("backHomeButton")})
      .multilineTextAlignment(TextAlignment::center)
      .frame({.width = viewRelativeWidth(353)})
      .padding(verticalEdges, getRelativeHeight(20))
      .testId("authenticationFailedView");
}

// Pushed texts are shown as they came: wrapped at the frame, shrunk to half, then clipped.
View pushedText(const std::string& text, double size, FontWeight weight, Color color, double width) {
  return Text::verbatim(text)
      .font(Font::system(size, weight))
      .foregroundColor(color)
      .multilineTextAlignment(TextAlignment::center)
      .frame({.width = width})
      .minimumScaleFactor(0.5)
      .lineLimit(6)
      .clipped();
}
}  // namespace

// Traits are computed again on each pass, but the model is made once for this view's state under
// the "model" key, so rebuilds keep the gate and the decision state.
View RequestScreen::body(Ctx& ctx) const {
  const Traits traits = traitsOf(kind);
  auto model = ctx.stateObject<RequestScreenModel>("model", [kind = kind] {
    return std::make_shared<RequestScreenModel>(kind);
  });
  // Observing the gate rebuilds the body whenever the gate's state changes, which picks the block
  // below.
  ctx.observe(*model->gate());
  const bool isDeveloperMode = ctx.appStorage<bool>("isDeveloperMode", false).get();
  auto environmentObject =
      std::static_pointer_cast<AppNotificationState>(ctx.environment().object(typeid(AppNotificationState)));
  // With no environment object the texts come from the singleton, but environmentIsShared is then
  // false, so the self-sending screen refuses to send.
  auto& state = environmentObject ? *environmentObject : AppNotificationState::shared();
  const bool environmentIsShared = environmentObject.get() == &AppNotificationState::shared();
  const auto scheme = ColorManager::shared().getCurrentScheme();

  std::function<void()> approve = callbacks.onApprove;
  std::function<void()> deny = callbacks.onDeny;
  // The closures hold the model weakly and do nothing once it is gone.
  if (kind == RequestScreenKind::authenticationRequestView) {
    std::weak_ptr<RequestScreenModel> weak = model;
    auto decide = [weak, environmentIsShared, callbacks = callbacks](bool approved) {
      return [weak, environmentIsShared, callbacks, approved] {
        if (auto m = weak.lock()) m->handleAuthenticationDecision(approved, environmentIsShared, callbacks);
      };
    };
    approve = decide(true);
    deny = decide(false);
  }
  // Wraps a callback so that a button whose host callback is empty does nothing when tapped.
  auto guarded = [](std::function<void()> f) {
    return [f] {
      if (f) f();
    };
  };
  // Answer buttons are disabled once the host marks the screen answered or the model has delivered
  // a decision for the bound id.
  View content = model->shownState() == AuthenticationState::authenticated
                     ? authenticatedView(guarded(approve), guarded(deny), answered || model->decisionDelivered())
                 : model->shownState() == AuthenticationState::authenticationFailed
                     ? authenticationFailedView(scheme, traits.failureMessage, guarded(callbacks.onCancel))
                     : authenticatingView(scheme, traits.showsActivity);

  std::vector<View> column;
  if (isDeveloperMode) column.push_back(CustomBackButtonView{std::nullopt, guarded(callbacks.onCancel)});
  column.push_back(Spacer());
  column.push_back(View(Image::kitAsset("approval_request").resizable())
                       .aspectRatio()
                       .frame({.width = viewRelativeWidth(353), .height = getRelativeHeight(254)})
                       .padding(edge(Edge::bottom), getRelativeHeight(20)));
  column.push_back(pushedText(state.notificationTitle(), getRelativeFontSize(24), FontWeight::bold,
                              scheme.onBackgroundColor(), viewRelativeWidth(353))
                       .testId("requestTitle")
                       .padding(horizontalEdges, viewRelativeWidth(30)));
  column.push_back(pushedText(state.notificationDescription(), getRelativeFontSize(18), FontWeight::regular,
                              scheme.onBackgroundColor().opacity(0.7), viewRelativeWidth(320))
                       .testId("requestDescription")
                       .padding(edge(Edge::top), getRelativeHeight(18))
                       .padding(horizontalEdges, viewRelativeWidth(30)));
  column.push_back(Spacer());
  column.push_back(content);
  column.push_back(Spacer());

  auto gate = model->gate();
  auto main = platform::Services::current().mainQueue();
  const std::optional<int64_t> requestId = state.requestId();
  std::weak_ptr<RequestScreenModel> weakModel = model;
  View frame = VStack({.spacing = 0}, std::move(column))
                   .frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity(),
                                        .maxHeight = std::numeric_limits<double>::infinity()})
                   .background(View(ColorManager::shared().getGradient()).ignoresSafeArea())
                   .onAppear([weakModel, requestId, kind = kind] {
                     if (auto m = weakModel.lock()) m->appeared(requestId);
                     if (kind == RequestScreenKind::authenticationRequestView) {
                       logDebug("AuthenticationRequestView appeared (notification title: " +
                                    AppNotificationState::shared().notificationTitle() + ")",
                                kDecisionSource);
                     }
                   })
                   .task([gate, main, traits](CancelToken lifetime) {
                     // The gate starts on a later main-queue turn, guarded by the task's cancel
                     // token, so a screen torn down before then never starts it; the same token is
                     // passed to the gate.
                     main->async(lifetime.guard([gate, traits, lifetime] {
                       if (traits.startMessageOnConsole) {
                         platform::print(traits.startMessage);
                       } else {
                         logDebug(traits.startMessage, traits.gate.logSource);
                       }
                       gate->start(lifetime);
                     }));
                   });
  if (kind == RequestScreenKind::authenticationRequestView) {
    frame = frame.onChange<int>(static_cast<int>(model->shownState()), [](const int&, const int& now) {
      static const char* names[] = {"authenticating", "authenticated", "authenticationFailed"};
      logDebug(std::string("AuthenticationRequestView state changed: ") + names[now], kDecisionSource);
    });
  }
  return NavigationStack(frame).ignoresSafeArea();
}

}  // namespace Quellora
