#pragma once

#include <memory>

#include "sdk/Alert.h"

namespace Quellora::platform::ui {
class ScreenHost;
}

namespace Quellora {

// Shows the kit's alerts (Utilities::showAlert) over a screen host. present()
// may be called from any thread: the alert is shown on the host's main queue.
// Detach (or destroy) it before the host goes; later alerts are dropped.
class ScreenAlertPresenter final : public AlertPresenter {
 public:
  explicit ScreenAlertPresenter(platform::ui::ScreenHost& host);
  ~ScreenAlertPresenter() override;

  void present(const Alert& alert) override;
  void detach();

  // Installs a presenter for `host` in Utilities until the returned one is destroyed.
  static std::shared_ptr<ScreenAlertPresenter> install(platform::ui::ScreenHost& host);

 private:
  struct Target;
  std::shared_ptr<Target> target_;
};

}  // namespace Quellora
