#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"
#include "quellora/QuelloraVerificationView.h"

namespace Quellora {

// The Okta user id entry: pre-filled with the id stored for the facade's
// environment, checked while typed, stored trimmed when the user continues.
// A store that fails is shown and the screen stays; nothing else navigates.
struct CollectOktaIDView {
  // When present (whatever it says) a fixed "Registration Failed" banner shows.
  std::optional<std::string> errorMessage;
  // Kept; the keychain item follows the facade's environment.
  QuelloraVerificationView::QuelloraEnvironment environment;
  // Called after the id was stored.
  std::function<void()> onComplete;
  std::function<void()> onBack;

  platform::ui::View body(platform::ui::Ctx& ctx) const;

  // Not blank and at least 3 characters once white space is trimmed from both ends.
  static bool isAcceptable(const std::string& oktaID);
};

}  // namespace Quellora
