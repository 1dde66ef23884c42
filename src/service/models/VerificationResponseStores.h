#pragma once

#include <memory>

#include "platform/device/DeviceInfo.h"
#include "quellora/VerificationResponse.h"
#include "service/APIManager.h"
#include "service/KeychainHelper.h"

namespace Quellora {

struct VerificationResponse::Stores {
  APIManager apiService;
  std::shared_ptr<const platform::DeviceInfo> device;
  // Keeps the member id under "verification-" + environment raw value.
  KeychainHelper sdkKeychain{std::string(KeychainHelper::legacyService)};
  // Push-token look-up.
  KeychainHelper appKeychain{std::string(KeychainHelper::defaultService)};
};

}  // namespace Quellora
