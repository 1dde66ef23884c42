#pragma once

#include <functional>
#include <string>

#include "quellora/Export.h"

namespace Quellora::platform::ui {
class Ctx;
class View;
}  // namespace Quellora::platform::ui

namespace Quellora {

// The public screen answering a pushed approval request: a biometric check, then
// approve or deny; the answer goes to the service and onCompletion receives
// "yes", "no" or "approval_failed". The host records the request in
// AppNotificationState::shared() and places that instance in the environment.
struct QUELLORA_API ApprovalView {
  std::function<void(const std::string&)> onCompletion;  // may be empty
  std::function<void()> onCancel;                        // may be empty

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
