#pragma once

#include "platform/foundation/Signal.h"

namespace Quellora::platform {

// An object whose Published members report to objectWillChange() before each
// change (see Published::reportTo). Views observe objects through it.
class ObservableObject {
 public:
  virtual ~ObservableObject() = default;

  const Signal<>& objectWillChange() const { return objectWillChange_; }

 private:
  Signal<> objectWillChange_;
};

}  // namespace Quellora::platform
