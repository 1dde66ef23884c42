#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/auth/BiometricErrorCode.h"
#include "quellora/platform/foundation/ObservableObject.h"
#include "platform/ui/CancelToken.h"

namespace Quellora {

enum class AuthenticationState { authenticating, authenticated, authenticationFailed };

// The texts one request screen gives its gate.
struct BiometricGateTexts {
  std::string reasonTitle;
  std::string reasonBody;
  std::string logSource;
  std::string passMessage;  // logged before every pass when set
};

// The device-owner check in front of a decision: a fresh policy check per pass, at
// most three counted failures with a 1 s pause before each retry, cancellation
// ending it at once. It fails closed: a device that cannot evaluate the policy
// never passes. Main thread only; replies from other threads are brought there.
class BiometricGate final : public platform::ObservableObject,
                            public std::enable_shared_from_this<BiometricGate> {
 public:
  static constexpr int64_t maxBiometricAttempts = 3;

  explicit BiometricGate(BiometricGateTexts texts);

  // A restart: authenticating, no failures counted, then the first pass. Passes,
  // replies and retries of this run stop once `lifetime` is cancelled.
  void start(platform::ui::CancelToken lifetime);

  AuthenticationState state() const { return state_; }
  int64_t biometricAttempts() const { return biometricAttempts_; }
  // The reason the next prompt shows.
  std::string reasonText() const;

 private:
  void performBiometricAuthentication(uint64_t run);
  void handleReply(uint64_t run, bool success, std::optional<platform::auth::BiometricErrorCode> code);
  void handleCountedFailure(uint64_t run);
  bool isCurrent(uint64_t run) const;
  void setState(AuthenticationState state);

  BiometricGateTexts texts_;
  AuthenticationState state_ = AuthenticationState::authenticating;
  int64_t biometricAttempts_ = 0;
  uint64_t run_ = 0;
  platform::ui::CancelToken lifetime_;
};

}  // namespace Quellora
