#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>

#include "quellora/platform/foundation/ObservableObject.h"
#include "platform/ui/AppStorage.h"
#include "platform/ui/Environment.h"
#include "platform/ui/State.h"

namespace Quellora::platform::ui {

// What a body sees while it is evaluated: its element's state and the environment.
class Ctx {
 public:
  Ctx(std::shared_ptr<Element> element, const EnvironmentValues& environment)
      : element_(std::move(element)), environment_(environment) {}

  template <class T>
  StateHandle<T> state(const std::string& name, T initial) {
    auto& slot = element_->slot("state:" + name, typeid(StateCell<T>));
    if (!slot) slot = std::make_shared<StateCell<T>>(StateCell<T>{std::move(initial)});
    return StateHandle<T>(std::static_pointer_cast<StateCell<T>>(slot), element_);
  }

  // Made once per identity; an ObservableObject is observed.
  template <class T>
  std::shared_ptr<T> stateObject(const std::string& name, const std::function<std::shared_ptr<T>()>& factory) {
    auto& slot = element_->slot("object:" + name, typeid(T));
    if (!slot) slot = factory();
    auto object = std::static_pointer_cast<T>(slot);
    if constexpr (std::is_base_of_v<ObservableObject, T>) observe(*object);
    return object;
  }

  // Redraws this body when the object reports objectWillChange.
  void observe(const ObservableObject& object);

  // The object of type T put into the environment above; throws when there is none.
  template <class T>
  std::shared_ptr<T> environmentObject() {
    auto object = std::static_pointer_cast<T>(environment_.object(typeid(T)));
    if (!object) throw std::logic_error(std::string("no environment object of type ") + typeid(T).name());
    if constexpr (std::is_base_of_v<ObservableObject, T>) observe(*object);
    return object;
  }

  // A user-defaults key; the body redraws when the key changes.
  template <class T>
  AppStorage<T> appStorage(const std::string& key, T defaultValue) {
    observeDefaults(key);
    return AppStorage<T>(key, std::move(defaultValue));
  }

  // A focus flag for .focused(); true asks for focus, and losing it writes false.
  StateHandle<bool> focusState(const std::string& name) { return state<bool>("focus:" + name, false); }

  // Cancelled when this view's identity goes away: pass it to the timers and
  // task results the view starts, so that late ones run nothing.
  CancelToken lifetime() const { return element_->lifetime(); }

  const EnvironmentValues& environment() const { return environment_; }
  template <class T>
  const T& operator[](const EnvKey<T>& key) const {
    return environment_.get(key);
  }

 private:
  void observeDefaults(const std::string& key);

  std::shared_ptr<Element> element_;
  const EnvironmentValues& environment_;
};

}  // namespace Quellora::platform::ui
