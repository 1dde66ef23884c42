#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/auth/BiometricErrorCode.h"

namespace Quellora::platform::auth {

enum class BiometryType { none, touch, face };

// What the device owner must prove: biometrics only, or biometrics or the passcode.
enum class AuthenticationPolicy { deviceOwnerAuthenticationWithBiometrics, deviceOwnerAuthentication };

struct CanEvaluateResult {
  bool canEvaluate = false;
  std::optional<BiometricErrorCode> code;  // set when it cannot
};

// Biometric checks of the device owner.
class BiometricPolicy {
 public:
  using Completion = std::function<void(bool success, std::optional<BiometricErrorCode> code)>;

  virtual ~BiometricPolicy() = default;
  virtual CanEvaluateResult canEvaluate(AuthenticationPolicy policy) const = 0;
  // Asks the owner with `reason`; `completion` runs on a worker queue.
  virtual void evaluate(AuthenticationPolicy policy, const std::string& reason, Completion completion) = 0;
  virtual BiometryType biometryType() const = 0;
};

}  // namespace Quellora::platform::auth
