#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "quellora/Export.h"
#include "quellora/QuelloraVerificationView.h"

namespace Quellora::platform::ui {
class Ctx;
class View;
}  // namespace Quellora::platform::ui

namespace Quellora {

// The public account-authentication screen: asks the service whether the
// configured account is active, then checks the device owner biometrically, and
// hands the outcome to onCompletion (or calls onCancel when the owner cancels
// the prompt or the back button is pressed). It never dismisses itself.
struct QUELLORA_API QuelloraAuthenticationView {
  struct Configuration {
    int64_t clientId = 0;
    int64_t clientGroupId = 0;
    std::string accountNumber;
    QuelloraVerificationView::QuelloraEnvironment environment = QuelloraVerificationView::QuelloraEnvironment::sandbox;
    std::string authenticationTitle = "Authentication Required";
    std::string authenticationReason = "Please authenticate to continue";
  };

  struct AuthenticationResult {
    struct AccountInfo {
      std::string accountNumber;
      std::optional<std::string> fullName;
      bool isActive = false;
    };
    bool isSuccessful = false;
    std::string message;
    std::optional<AccountInfo> accountInfo;
    std::optional<std::string> errorMessage;
    std::any rawResponse;  // always empty in results of this view
  };

  Configuration configuration;
  std::function<void(const AuthenticationResult&)> onCompletion;
  std::function<void()> onCancel;  // may be empty

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
