#pragma once

#include <optional>
#include <string>

#include "quellora/platform/foundation/ObservableObject.h"
#include "quellora/platform/foundation/Published.h"

namespace Quellora {

// An observable next-screen name, absent until set. Every assignment, of an
// equal value or of none too, reports objectWillChange before it is stored.
class NextScreenViewModel : public platform::ObservableObject {
 public:
  platform::Published<std::optional<std::string>> nextScreen{std::nullopt, *this};
};

}  // namespace Quellora
