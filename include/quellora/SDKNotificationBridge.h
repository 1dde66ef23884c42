#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

// Re-announces the push payloads the host forwards on the default notification centre
// (NotificationCenter.h): notificationReceived with a normalised record {"type", "message",
// "timestamp", "payload"} as its object, then internalNotificationReceived with the payload
// itself. Neither has user info. Observers run on the caller's thread before it returns.
class QUELLORA_API SDKNotificationBridge {
 public:
  static constexpr std::string_view notificationReceived = "QuelloraNotificationReceived";
  static constexpr std::string_view internalNotificationReceived = "QuelloraInternalNotificationReceived";

  // Made on first use and never released.
  static SDKNotificationBridge& shared();

  // Acts only when the payload has a text "type".
  void processNotification(const nlohmann::json& userInfo);

 private:
  SDKNotificationBridge() = default;
  void tryCallInternalNotificationHandler(const nlohmann::json& userInfo);
};

}  // namespace Quellora
