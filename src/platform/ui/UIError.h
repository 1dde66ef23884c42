#pragma once

#include <stdexcept>

namespace Quellora::platform::ui {

// A fault in a view tree (duplicate ids, an update that never settles); the
// host adds a dump of the tree to the message.
class UIError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Quellora::platform::ui
