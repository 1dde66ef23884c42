/*
 * Reads and writes typed values of user-defaults keys through the current Services; values stored
 * as JSON are checked against the requested type, and a mismatch falls back to the default.
 */
#include "platform/ui/AppStorage.h"

#include <cstdint>
#include <optional>

#include "platform/Services.h"
#include "platform/foundation/UserDefaults.h"

namespace Quellora::platform::ui {

namespace {
std::optional<nlohmann::json> stored(const std::string& key) { return Services::current().userDefaults()->object(key); }

template <class T>
std::optional<T> typed(const nlohmann::json& j);
template <>
std::optional<bool> typed(const nlohmann::json& j) {
  return j.is_boolean() ? std::optional<bool>(j.get<bool>()) : std::nullopt;
}
template <>
std::optional<int64_t> typed(const nlohmann::json& j) {
  return j.is_number_integer() ? std::optional<int64_t>(j.get<int64_t>()) : std::nullopt;
}
template <>
std::optional<double> typed(const nlohmann::json& j) {
  // Any number is accepted, so an integer stored for a double key still reads; the int64_t version
  // takes integers only.
  return j.is_number() ? std::optional<double>(j.get<double>()) : std::nullopt;
}
template <>
std::optional<std::string> typed(const nlohmann::json& j) {
  return j.is_string() ? std::optional<std::string>(j.get<std::string>()) : std::nullopt;
}
}  // namespace

template <class T>
T AppStorage<T>::get() const {
  auto value = stored(key_);
  if (!value) return default_;
  if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    auto text = typed<std::string>(*value);
    // A stored non-string reads as the default, which may itself hold a string.
    return text ? text : default_;
  } else {
    return typed<T>(*value).value_or(default_);
  }
}

template <class T>
void AppStorage<T>::set(T value) const {
  auto defaults = Services::current().userDefaults();
  if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    if (value) {
      defaults->set(key_, *value);
    } else {
      defaults->removeObject(key_);
    }
  } else {
    defaults->set(key_, value);
  }
}

// Only these five types have get and set; any other T fails to link.
template class AppStorage<bool>;
template class AppStorage<int64_t>;
template class AppStorage<double>;
template class AppStorage<std::string>;
template class AppStorage<std::optional<std::string>>;

}  // namespace Quellora::platform::ui
