#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "quellora/Subscription.h"

namespace Quellora::platform {

struct Notification {
  std::string name;
  nlohmann::json object;
  nlohmann::json userInfo;
};

// Process-wide broadcast of named notifications. Observers run synchronously on
// the posting thread, in the order they were added.
class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;

  NotificationCenter();

  // An empty name observes every notification.
  [[nodiscard]] Subscription addObserver(std::string name, Observer observer);
  void post(std::string name, nlohmann::json object = nullptr, nlohmann::json userInfo = nullptr);

 private:
  struct State {
    std::mutex mutex;
    std::map<uint64_t, std::pair<std::string, Observer>> observers;
    uint64_t nextId = 1;
  };
  std::shared_ptr<State> state_;
};

}  // namespace Quellora::platform
