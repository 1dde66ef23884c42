#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "quellora/platform/foundation/Signal.h"

namespace Quellora::platform {

// The host's user defaults: a flat key-value store of JSON values. Backed by a
// JSON file written on every change (atomically), or held in memory for tests.
class UserDefaults {
 public:
  // In memory only.
  UserDefaults() = default;
  // Backed by `file`; a missing or unreadable file starts empty.
  explicit UserDefaults(std::filesystem::path file);

  std::optional<nlohmann::json> object(const std::string& key) const;
  // Absent unless the value is a string.
  std::optional<std::string> string(const std::string& key) const;
  // false unless the value is a boolean true or a non-zero number.
  bool boolValue(const std::string& key) const;
  // 0 unless the value is a number.
  int64_t integer(const std::string& key) const;

  void set(const std::string& key, nlohmann::json value);
  void removeObject(const std::string& key);

  // Called with the key after each set or removal, on the thread that made it.
  [[nodiscard]] Subscription subscribe(std::function<void(const std::string& key)> callback) const {
    return changed_.subscribe(std::move(callback));
  }

 private:
  void save() const;

  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> file_;
  nlohmann::json values_ = nlohmann::json::object();
  Signal<const std::string&> changed_;
};

}  // namespace Quellora::platform
