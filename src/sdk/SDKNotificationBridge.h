#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// Re-announces push payloads the host forwards: "QuelloraNotificationReceived"
// with a normalised record, then "QuelloraInternalNotificationReceived" with the
// payload itself. Observers run on the caller's thread before it returns.
class SDKNotificationBridge {
 public:
  static SDKNotificationBridge& shared();

  // Acts only when the payload has a text "type".
  void processNotification(const nlohmann::json& userInfo);

 private:
  SDKNotificationBridge() = default;
  void tryCallInternalNotificationHandler(const nlohmann::json& userInfo);
};

}  // namespace Quellora
