#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quellora/platform/foundation/ObservableObject.h"
#include "platform/ui/View.h"
#include "screens/auth/BiometricGate.h"
#include "screens/auth/ShownRequest.h"

namespace Quellora {

class AppNotificationState;

// The three request screens: one design, told apart by these traits.
enum class RequestScreenKind { approval, authenticationRequest, authenticationRequestView };

struct RequestScreenCallbacks {
  std::function<void()> onApprove;
  std::function<void()> onDeny;
  std::function<void()> onCancel;
};

// A request screen's state: its gate, the request bound on appearance (another
// request in the shared state ends the screen as stale: its gate's pass is
// never used for that one), and for the screen that sends its own decision the
// one decision in flight and whether one was delivered (after which no other
// is sent).
class RequestScreenModel final : public platform::ObservableObject,
                                 public std::enable_shared_from_this<RequestScreenModel> {
 public:
  explicit RequestScreenModel(RequestScreenKind kind);

  RequestScreenKind kind() const { return kind_; }
  const std::shared_ptr<BiometricGate>& gate() const { return gate_; }
  // The state block shown: the gate's, or failed once stale or after a refused or failed decision.
  AuthenticationState shownState() const;

  void appeared(std::optional<int64_t> requestId);
  // Sends "Approved" or "Deny" for the request shown, then reports the choice;
  // refused (nothing sent) without that request in the shared state.
  void handleAuthenticationDecision(bool approved, bool environmentIsShared, RequestScreenCallbacks callbacks);
  bool isSending() const { return isSending_; }
  // A decision was delivered for the request shown now.
  bool decisionDelivered() const { return deliveredRequestId_ && deliveredRequestId_ == shown_.id(); }

 private:
  void failDecision();

  RequestScreenKind kind_;
  std::shared_ptr<BiometricGate> gate_;
  ShownRequest shown_;
  bool isSending_ = false;
  bool decisionFailed_ = false;
  std::optional<int64_t> deliveredRequestId_;
};

// The frame and state blocks of a request screen; `answered` disables the
// answer buttons once the host delivered an answer.
struct RequestScreen {
  RequestScreenKind kind;
  RequestScreenCallbacks callbacks;
  bool answered = false;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

// The approval request screen (hosted by ApprovalView).
struct ApprovalRequestView {
  RequestScreenCallbacks callbacks;
  bool answered = false;
  platform::ui::View body(platform::ui::Ctx&) const {
    return RequestScreen{RequestScreenKind::approval, callbacks, answered};
  }
};

// The authentication request screen (hosted by AuthenticationRequestEntryView).
struct AuthenticationRequestRequestView {
  RequestScreenCallbacks callbacks;
  bool answered = false;
  platform::ui::View body(platform::ui::Ctx&) const {
    return RequestScreen{RequestScreenKind::authenticationRequest, callbacks, answered};
  }
};

// The request screen that sends the decision itself before calling back.
struct AuthenticationRequestView {
  RequestScreenCallbacks callbacks;
  platform::ui::View body(platform::ui::Ctx&) const {
    return RequestScreen{RequestScreenKind::authenticationRequestView, callbacks};
  }
};

// The shared pushed-request state as an environment object.
std::shared_ptr<AppNotificationState> sharedNotificationStateObject();

}  // namespace Quellora
