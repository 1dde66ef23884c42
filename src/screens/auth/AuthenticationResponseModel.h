#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "quellora/platform/foundation/ObservableObject.h"
#include "platform/ui/CancelToken.h"
#include "screens/auth/BiometricGate.h"
#include "screens/auth/ShownRequest.h"

namespace Quellora {

// The delivery behind AuthenticationResponseView: the device owner passes the
// gate, then the decision is sent once per request and decision. Another
// showing of the same decision for a request answered (or being answered) shows
// that reply and sends nothing; another decision, or one whose delivery failed,
// is sent after its own gate. The decision goes to the request the screen first
// displays; another request in the shared state before it is sent ends the
// screen as failed, nothing sent. Main thread only.
class AuthenticationResponseModel final : public platform::ObservableObject,
                                          public std::enable_shared_from_this<AuthenticationResponseModel> {
 public:
  AuthenticationResponseModel();

  const std::shared_ptr<BiometricGate>& gate() const { return gate_; }
  // Waiting until the reply, its failure, or a failed gate is in.
  bool isAnswered() const { return isAnswered_; }
  bool submissionSucceeded() const { return submissionSucceeded_; }
  const std::string& displayMessage() const { return displayMessage_; }

  // `decisionValue` is "Approved" or "Deny"; the gate's passes stop with
  // `lifetime`.
  void appeared(const std::string& decisionValue, platform::ui::CancelToken lifetime);
  void gateChanged(AuthenticationState state);

  // Forgets the requests answered so far.
  static void resetForTesting();

  struct Delivery;

 private:
  void start(platform::ui::CancelToken lifetime);
  void send();
  void attach(const std::shared_ptr<Delivery>& delivery);
  void answer(bool succeeded, std::string message);

  std::shared_ptr<BiometricGate> gate_;
  std::string decisionValue_;
  ShownRequest shown_;
  bool isAttached_ = false;
  bool isAnswered_ = false;
  bool submissionSucceeded_ = false;
  std::string displayMessage_;
};

}  // namespace Quellora
