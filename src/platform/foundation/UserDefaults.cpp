/*
 * Holds a JSON object in memory behind a mutex, loaded once from the file when one is given. Each
 * set or removal rewrites the whole file while still holding the lock. It then notifies
 * subscribers after releasing the lock, so their callbacks can read the store again without
 * deadlocking.
 */
#include "platform/foundation/UserDefaults.h"

#include <fstream>

#include "platform/foundation/FileLocations.h"

namespace Quellora::platform {

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
  std::ifstream in(*file_);
  if (!in) return;
  auto parsed = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  // JSON that does not parse, or a top-level value other than an object, leaves the store empty.
  if (parsed.is_object()) values_ = std::move(parsed);
}

std::optional<nlohmann::json> UserDefaults::object(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  // A copy is returned, so callers never touch values_ outside the lock.
  return *it;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
  auto value = object(key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

bool UserDefaults::boolValue(const std::string& key) const {
  auto value = object(key);
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  // Any number other than zero counts as true, so 0.5 gives true.
  if (value->is_number()) return value->get<double>() != 0;
  return false;
}

int64_t UserDefaults::integer(const std::string& key) const {
  auto value = object(key);
  if (!value || !value->is_number()) return 0;
  return value->get<int64_t>();
}

void UserDefaults::set(const std::string& key, nlohmann::json value) {
  {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
    save();
  }
  changed_.send(key);
}

void UserDefaults::removeObject(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    values_.erase(key);
    save();
  }
  changed_.send(key);
}

void UserDefaults::save() const {
  if (!file_) return;
  createPrivateFolder(file_->parent_path());
  writeFileAtomically(*file_, values_.dump(2));
}

}  // namespace Quellora::platform
