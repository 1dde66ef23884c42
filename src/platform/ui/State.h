#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

#include "platform/ui/Element.h"

namespace Quellora::platform::ui {

// A get/set pair onto a value kept elsewhere.
template <class T>
struct Binding {
  std::function<T()> get;
  std::function<void(T)> set;

  static Binding constant(T value) {
    return {[value] { return value; }, [](T) {}};
  }
};

template <class T>
struct StateCell {
  T value;
};

// A handle on one state slot of an element. A write of a different value marks
// the element dirty; a write of an equal value (for types with ==) changes
// nothing and updates nothing. Once the element is gone writes are ignored and
// reads give the last value seen.
template <class T>
class StateHandle {
 public:
  StateHandle(std::shared_ptr<StateCell<T>> cell, std::weak_ptr<Element> element)
      : cell_(cell), element_(std::move(element)), last_(cell->value) {}

  T get() const {
    auto cell = cell_.lock();
    return cell ? cell->value : last_;
  }

  void set(T value) const {
    Element::write(element_, [cell = cell_, value = std::move(value)]() mutable {
      auto c = cell.lock();
      if (!c) return false;
      if constexpr (std::equality_comparable<T>) {
        if (c->value == value) return false;
      }
      c->value = std::move(value);
      return true;
    });
  }

  Binding<T> binding() const {
    return {[self = *this] { return self.get(); }, [self = *this](T v) { self.set(std::move(v)); }};
  }

 private:
  std::weak_ptr<StateCell<T>> cell_;
  std::weak_ptr<Element> element_;
  T last_;
};

}  // namespace Quellora::platform::ui
