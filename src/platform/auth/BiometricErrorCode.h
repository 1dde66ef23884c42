#pragma once

namespace Quellora::platform::auth {

// Why a biometric evaluation could not run or did not succeed.
enum class BiometricErrorCode : int {
  failed = -1,
  userCancel = -2,
  fallback = -3,
  systemCancel = -4,
  passcodeNotSet = -5,
  notAvailable = -6,
  notEnrolled = -7,
  lockout = -8,
  appCancel = -9,
};

}  // namespace Quellora::platform::auth
