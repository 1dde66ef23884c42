/*
 * Runs an account authentication attempt on the main thread. A delayed start calls the service off
 * the main queue and judges its reply, then asks the device's biometric policy, and schedules the
 * outcome for onCompletion_. Each attempt takes a number from attempt_. Every reply returns to the
 * main queue through a weak pointer and is dropped once attempt_ has moved on, so leaving, going
 * back or starting again silences older replies. Outcomes wait in pending_ behind pendingToken_
 * until their delay ends or backHome delivers them at once.
 */
#include "screens/auth/AccountAuthenticationModel.h"

#include <chrono>
#include <exception>

#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/auth/BiometricPolicy.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "quellora/AuthenticationRequest.h"
#include "quellora/AuthenticationResponse.h"
#include "quellora/QuelloraSDK.h"
#include "screens/auth/AccountPayload.h"
#include "sdk/Utilities.h"

namespace Quellora {
using platform::auth::BiometricErrorCode;

namespace {
constexpr auto kPolicy = platform::auth::AuthenticationPolicy::deviceOwnerAuthenticationWithBiometrics;

void console(const std::string& line) {
  platform::print("🔐 [iOS] " + line);
}

platform::Duration seconds(double value) {
  return std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(value));
}

std::shared_ptr<platform::RunLoopQueue> mainQueue() { return platform::Services::current().mainQueue(); }
}  // namespace

// Copies the view's values. Later calls replace them, so callbacks made afterwards use the newest
// ones.
void AccountAuthenticationModel::bind(const QuelloraAuthenticationView& view) {
  configuration_ = view.configuration;
  onCompletion_ = view.onCompletion;
  onCancel_ = view.onCancel;
}

void AccountAuthenticationModel::appeared() {
  // Only an attempt that has not started, or was reset to initial, is scheduled. Appearing again
  // mid-attempt or after an outcome changes nothing.
  if (authenticationState_ == AuthState::initial) scheduleStart();
}

void AccountAuthenticationModel::scheduleStart() {
  // Any start already scheduled is cancelled and a fresh token guards the new one, so repeated
  // calls leave a single start. The weak pointer lets the model go away before the start fires.
  startToken_.cancel();
  startToken_ = {};
  std::weak_ptr<AccountAuthenticationModel> weak = weak_from_this();
  mainQueue()->asyncAfter(seconds(0.5), startToken_.guard([weak] {
    if (auto model = weak.lock()) model->performAPIAuthenticationFirst();
  }));
}

void AccountAuthenticationModel::disappeared() {
  cancelPending();
  startToken_.cancel();
  ++attempt_;  // replies still under way change nothing
  // isProcessing_ stays true through both the service and biometric stages, so either stage is
  // reset to initial and a later appearance can start again.
  if (isProcessing_) {
    change([this] {
      isProcessing_ = false;
      authenticationState_ = AuthState::initial;
    });
  }
}

void AccountAuthenticationModel::back() {
  disappeared();  // the attempt under way ends here, as when the view goes
  if (onCancel_) onCancel_();
}

void AccountAuthenticationModel::tryAgain() {
  cancelPending();
  change([this] { authenticationState_ = AuthState::initial; });
  scheduleStart();
}

// Delivers whatever outcome is scheduled now, success or failure, and cancels its timer. With
// nothing pending it does nothing.
void AccountAuthenticationModel::backHome() { deliverPending(); }

std::optional<std::string> AccountAuthenticationModel::getFCMTokenIfAvailable() {
  auto defaults = platform::Services::current().userDefaults();
  // The first key with a non-empty stored string wins. With neither, the request carries no token.
  for (const char* key : {"Quellora_FCM_Token", "FCMRegistrationToken"}) {
    if (auto token = defaults->string(key); token && !token->empty()) return token;
  }
  return std::nullopt;
}

void AccountAuthenticationModel::performAPIAuthenticationFirst() {
  // A start while an attempt is processing does nothing.
  if (isProcessing_) return;
  cancelPending();
  change([this] {
    authenticationState_ = AuthState::processing;
    isProcessing_ = true;
    errorMessage_.reset();
  });
  // The attempt number is taken after the state change and carried into every reply, which
  // compares it with attempt_ on the main queue.
  const uint64_t attempt = ++attempt_;
  AuthenticationRequest request;
  request.clientId = configuration_.clientId;
  request.clientGroupId = configuration_.clientGroupId;
  request.accountNumber = configuration_.accountNumber;
  request.deviceId = Utilities::getDeviceId();
  request.deviceModel = platform::Services::current().device()->model;
  request.fcmToken = getFCMTokenIfAvailable();
  console("Step 1: Calling API authentication (matching Android)...");
  std::weak_ptr<AccountAuthenticationModel> weak = weak_from_this();
  auto main = mainQueue();
  // The service call runs in a task with its own copy of the request. The task builds a step on
  // its own thread, and only that step touches the model, on the main queue.
  platform::Task::run([weak, main, attempt, request] {
    std::function<void(AccountAuthenticationModel&)> step;
    try {
      const AuthenticationResponse reply = QuelloraSDK::shared().authenticate(request);
      const auto data = reply.authenticationData();
      step = [attempt, data](AccountAuthenticationModel& model) {
        model.judgeReply(attempt, data.statusCode, data.message, data.payload);
      };
    } catch (const std::exception& error) {
      const std::string description = error.what();
      console("❌ API authentication error: " + description);
      // An exception from authenticate or authenticationData becomes a service failure with the
      // exception's text, unless the attempt is stale by then.
      step = [attempt, description](AccountAuthenticationModel& model) {
        if (attempt == model.attempt_) model.handleAPIError(description);
      };
    }
    main->async([weak, step] {
      if (auto model = weak.lock()) step(*model);
    });
  });
}

void AccountAuthenticationModel::judgeReply(uint64_t attempt, int64_t statusCode, const std::string& message,
                                            const std::string& payload) {
  // Stale replies are dropped. Then status 200, a non-empty payload and an active account must
  // hold in turn, and the first that fails ends the attempt as a service failure.
  if (attempt != attempt_) return;
  if (statusCode != 200) {
    console("❌ Authentication failed with status: " + std::to_string(statusCode));
    handleAPIError("Authentication failed: " + message);
    return;
  }
  if (payload.empty()) {
    console("❌ Empty payload");
    handleAPIError("Invalid authentication response");
    return;
  }
  const AccountActiveReading reading = readAccountActive(payload);
  if (reading.decidingValue) console("AccountActive status: " + std::to_string(*reading.decidingValue));
  if (!reading.active) {
    console("❌ Account not active");
    handleAPIError("Account is not active");
    return;
  }
  console("✅ API authentication successful - requesting biometric (like Android)");
  change([this] { authenticationState_ = AuthState::requestingBiometric; });
  performBiometricAuthentication(attempt);
}

// When the policy cannot be evaluated, its code goes straight to handleBiometricError without a
// prompt.
void AccountAuthenticationModel::performBiometricAuthentication(uint64_t attempt) {
  auto policy = platform::Services::current().biometrics();
  const auto answer = policy->canEvaluate(kPolicy);
  if (!answer.canEvaluate) {
    handleBiometricError(answer.code);
    return;
  }
  std::weak_ptr<AccountAuthenticationModel> weak = weak_from_this();
  auto main = mainQueue();
  policy->evaluate(kPolicy, configuration_.authenticationReason,
                   [weak, main, attempt](bool success, std::optional<BiometricErrorCode> code) {
                     main->async([weak, attempt, success, code] {
                       if (auto model = weak.lock()) model->handleBiometricReply(attempt, success, code);
                     });
                   });
}

void AccountAuthenticationModel::handleBiometricReply(uint64_t attempt, bool success,
                                                      std::optional<BiometricErrorCode> code) {
  // A reply is also dropped once the state has left requestingBiometric.
  if (attempt != attempt_ || authenticationState_ != AuthState::requestingBiometric) return;
  if (success) {
    console("✅ Biometric authentication successful (like Android)");
    handleBiometricSuccess();
    return;
  }
  console("❌ Biometric authentication failed");
  handleBiometricError(code);
}

AccountAuthenticationModel::Result AccountAuthenticationModel::successResult(const std::string& accountNumber) {
  Result result;
  result.isSuccessful = true;
  result.message = "Authentication successful";
  result.accountInfo = Result::AccountInfo{accountNumber, std::nullopt, true};
  return result;
}

void AccountAuthenticationModel::handleBiometricSuccess() {
  change([this] {
    isUnlocked_ = true;
    isProcessing_ = false;
    authenticationState_ = AuthState::success;
  });
  // The success result reaches onCompletion_ after 1 second, or sooner through backHome.
  deliverLater(successResult(configuration_.accountNumber), 1.0);
}

void AccountAuthenticationModel::handleAPIError(const std::string& message) {
  change([this, &message] {
    isProcessing_ = false;
    authenticationState_ = AuthState::failure;
    errorMessage_ = message;
  });
  Result result;
  result.message = "Authentication failed";
  result.errorMessage = message;
  // Service failures also reach onCompletion_, after 2 seconds.
  deliverLater(std::move(result), 2.0);
}

void AccountAuthenticationModel::handleBiometricError(std::optional<BiometricErrorCode> code) {
  change([this] {
    isProcessing_ = false;
    authenticationState_ = AuthState::failure;
    failedAuth_ = true;
  });
  // Biometric failures schedule no result; only the message is set. A missing code gives the
  // generic text.
  if (!code) {
    change([this] { errorMessage_ = "Authentication failed"; });
    return;
  }
  switch (*code) {
    case BiometricErrorCode::lockout:
      change([this] { errorMessage_ = "Biometric authentication is locked. Please try again later."; });
      return;
    case BiometricErrorCode::notEnrolled:
      change([this] { errorMessage_ = "No biometric authentication is set up on this device"; });
      return;
    case BiometricErrorCode::notAvailable:
      change([this] { errorMessage_ = "Biometric authentication is not available on this device"; });
      return;
    case BiometricErrorCode::fallback:
    // Fallback and user cancel set no message and call onCancel_ instead, leaving the state at
    // failure.
    case BiometricErrorCode::userCancel:
      if (onCancel_) onCancel_();
      return;
    default:
      change([this] { errorMessage_ = "Biometric authentication failed"; });
      return;
  }
}

void AccountAuthenticationModel::deliverLater(Result result, double delay) {
  // A new outcome replaces any outcome still waiting, and the old timer is cancelled.
  cancelPending();
  pending_ = std::move(result);
  std::weak_ptr<AccountAuthenticationModel> weak = weak_from_this();
  mainQueue()->asyncAfter(seconds(delay), pendingToken_.guard([weak] {
    if (auto model = weak.lock()) model->deliverPending();
  }));
}

void AccountAuthenticationModel::deliverPending() {
  pendingToken_.cancel();
  pendingToken_ = {};
  if (!pending_) return;
  // The outcome is taken out before the callback runs, so it is delivered once even if the
  // callback leads back here.
  const Result result = std::move(*pending_);
  pending_.reset();
  if (onCompletion_) onCompletion_(result);
}

void AccountAuthenticationModel::cancelPending() {
  pendingToken_.cancel();
  pendingToken_ = {};
  pending_.reset();
}

}  // namespace Quellora
