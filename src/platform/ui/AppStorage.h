#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/State.h"

namespace Quellora::platform::ui {

// A handle on one user-defaults key (bool, int64_t, double, std::string or
// std::optional<std::string>). A missing or mistyped value reads as the default;
// setting an empty optional removes the key.
template <class T>
class AppStorage {
 public:
  AppStorage(std::string key, T defaultValue) : key_(std::move(key)), default_(std::move(defaultValue)) {}

  T get() const;
  void set(T value) const;
  Binding<T> binding() const {
    return {[self = *this] { return self.get(); }, [self = *this](T v) { self.set(std::move(v)); }};
  }

 private:
  std::string key_;
  T default_;
};

}  // namespace Quellora::platform::ui
