/*
 * Turns incoming push user info into a record posted on the platform notification center, then
 * reposts the raw user info under the internal name. Input without a string "type" is only printed
 * and dropped.
 */
#include "quellora/SDKNotificationBridge.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"

namespace Quellora {

SDKNotificationBridge& SDKNotificationBridge::shared() {
  static SDKNotificationBridge* bridge = new SDKNotificationBridge();  // lives to the end of the process
  return *bridge;
}

void SDKNotificationBridge::processNotification(const nlohmann::json& userInfo) {
  // find is called only on objects; a non-object falls to end() so the check below rejects it.
  const auto type = userInfo.is_object() ? userInfo.find("type") : userInfo.end();
  if (!userInfo.is_object() || type == userInfo.end() || !type->is_string()) {
    platform::print("SDKNotificationBridge: No notification type found");
    return;
  }
  auto& services = platform::Services::current();
  const auto message = userInfo.find("message");
  // The timestamp is seconds since the epoch as a double, read from the services clock.
  const std::chrono::duration<double> sinceEpoch = services.clock()->now().time_since_epoch();
  // A missing or non-string message becomes an empty string, and the whole user info rides along
  // as payload.
  nlohmann::json record = {
      {"type", *type},
      {"message", message != userInfo.end() && message->is_string() ? *message : nlohmann::json("")},
      {"timestamp", sinceEpoch.count()},
      {"payload", userInfo},
  };
  services.notificationCenter()->post(std::string(notificationReceived), std::move(record));
  tryCallInternalNotificationHandler(userInfo);
  platform::print("SDKNotificationBridge: Processed notification of type: " + type->get<std::string>());
}

void SDKNotificationBridge::tryCallInternalNotificationHandler(const nlohmann::json& userInfo) {
  platform::Services::current().notificationCenter()->post(std::string(internalNotificationReceived), userInfo);
}

}  // namespace Quellora
