#pragma once

#include <functional>

#include "quellora/Export.h"
#include "quellora/platform/foundation/Signal.h"

namespace Quellora::platform {

// An object whose Published members report to objectWillChange() before each
// change (see Published::reportTo). Views observe objects through it.
class QUELLORA_API ObservableObject {
 public:
  virtual ~ObservableObject() = default;

  const Signal<>& objectWillChange() const { return objectWillChange_; }

 protected:
  // Announces a change, then makes it: for state kept outside Published members.
  void change(const std::function<void()>& write) {
    objectWillChange_.send();
    write();
  }

 private:
  Signal<> objectWillChange_;
};

}  // namespace Quellora::platform
