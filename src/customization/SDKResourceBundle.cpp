/*
 * Opens the SDK's resource folder inside the host app's main bundle, when that folder exists.
 */
#include "customization/SDKResourceBundle.h"

#include <filesystem>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"

namespace Quellora {

std::shared_ptr<const platform::Bundle> sdkResourceBundle() {
  const auto main = platform::Services::current().mainBundle();
  const std::filesystem::path path = main->bundlePath() / "QuelloraSDK.bundle";
  std::error_code error;
  // The error_code overload makes a failing check count as absent instead of throwing.
  if (!std::filesystem::is_directory(path, error)) return nullptr;
  return std::make_shared<const platform::Bundle>(path);
}

}  // namespace Quellora
