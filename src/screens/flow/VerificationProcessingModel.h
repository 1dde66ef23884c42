#pragma once

#include <functional>
#include <memory>
#include <string>

#include "quellora/platform/foundation/ObservableObject.h"
#include "platform/ui/CancelToken.h"
#include "quellora/VerificationResult.h"

namespace Quellora {

// The state and run of VerificationProcessingView. Main thread only; the call
// runs on the global queue and its result comes back on the main queue.
class VerificationProcessingModel final : public platform::ObservableObject,
                                          public std::enable_shared_from_this<VerificationProcessingModel> {
 public:
  VerificationProcessingModel();

  void bind(std::function<void(const VerificationResult&)> onComplete, std::function<void()> onBack,
            std::function<VerificationResult()> verify);

  const std::string& displayMessage() const { return displayMessage_; }
  bool showProgress() const { return showProgress_; }

  // Appearance: a new run. Disappearance: the run and a pending hand-off end silently.
  void appeared();
  void disappeared();
  // The failure panel's button: the pending hand-off is cancelled, then onBack.
  void back();

 private:
  void handle(const VerificationResult& result);
  void cancelAll();

  std::function<void(const VerificationResult&)> onComplete_;
  std::function<void()> onBack_;
  std::function<VerificationResult()> verify_;
  std::string displayMessage_;
  bool showProgress_ = true;
  platform::ui::CancelToken runToken_;
  platform::ui::CancelToken handOffToken_;
};

}  // namespace Quellora
