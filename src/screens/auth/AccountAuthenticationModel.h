#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/auth/BiometricErrorCode.h"
#include "quellora/platform/foundation/ObservableObject.h"
#include "platform/ui/CancelToken.h"
#include "quellora/QuelloraAuthenticationView.h"

namespace Quellora {

enum class AuthState { initial, requestingBiometric, processing, success, failure };

// The state and operations behind QuelloraAuthenticationView: the service stage,
// then the biometric stage, and the delivery of the one outcome of an attempt.
// Main thread only; service and biometric replies are brought to the main queue.
class AccountAuthenticationModel final : public platform::ObservableObject,
                                         public std::enable_shared_from_this<AccountAuthenticationModel> {
 public:
  using Result = QuelloraAuthenticationView::AuthenticationResult;

  AccountAuthenticationModel() = default;

  // The view's current callbacks and configuration (set at each evaluation of its body).
  void bind(const QuelloraAuthenticationView& view);

  AuthState authenticationState() const { return authenticationState_; }
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  bool isProcessing() const { return isProcessing_; }

  // Appearance: in `initial`, the attempt starts 0.5 s later.
  void appeared();
  // Disappearance, and the back button: nothing scheduled is delivered any more.
  void disappeared();
  void back();
  // "Try Again": back to `initial`, a new attempt 0.5 s later.
  void tryAgain();
  // "Back Home": the success result, unless it was delivered already.
  void backHome();

  void performAPIAuthenticationFirst();
  static std::optional<std::string> getFCMTokenIfAvailable();

 private:
  void scheduleStart();
  void judgeReply(uint64_t attempt, int64_t statusCode, const std::string& message, const std::string& payload);
  void performBiometricAuthentication(uint64_t attempt);
  void handleBiometricReply(uint64_t attempt, bool success, std::optional<platform::auth::BiometricErrorCode> code);
  void handleAPIError(const std::string& message);
  void handleBiometricError(std::optional<platform::auth::BiometricErrorCode> code);
  void handleBiometricSuccess();
  void deliverLater(Result result, double seconds);
  void deliverPending();
  void cancelPending();
  static Result successResult(const std::string& accountNumber);

  QuelloraAuthenticationView::Configuration configuration_;
  std::function<void(const Result&)> onCompletion_;
  std::function<void()> onCancel_;

  AuthState authenticationState_ = AuthState::initial;
  bool isProcessing_ = false;
  std::optional<std::string> errorMessage_;
  bool isUnlocked_ = false;
  bool failedAuth_ = false;

  uint64_t attempt_ = 0;                // replies of older attempts are dropped
  std::optional<Result> pending_;       // the outcome scheduled and not yet delivered
  platform::ui::CancelToken pendingToken_;
  platform::ui::CancelToken startToken_;
};

}  // namespace Quellora
