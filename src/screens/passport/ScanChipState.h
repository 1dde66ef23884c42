#pragma once

#include <string>

#include "quellora/platform/foundation/ObservableObject.h"
#include "quellora/platform/foundation/Published.h"

namespace Quellora {

// The chip scan screen's state, kept by the screen's identity: every copy of the
// screen that an attempt carries writes here. Written on the main queue only.
class ScanChipState : public platform::ObservableObject {
 public:
  explicit ScanChipState(std::string progressText = "") : progressbarText(std::move(progressText), *this) {}

  platform::Published<std::string> progressbarText;
  platform::Published<std::string> nfcStatus{"Idle", *this};
  platform::Published<bool> isScanning{false, *this};
  platform::Published<bool> attemptsExhausted{false, *this};
};

}  // namespace Quellora
