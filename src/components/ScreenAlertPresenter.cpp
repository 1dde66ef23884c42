/*
 * Bridges kit alerts to a screen host. present converts actions into buttons on the calling
 * thread, then queues the display on the main queue. The queued block shares a Target with the
 * presenter; detach or destruction nulls its host, so a queued alert then finds null and is
 * dropped.
 */
#include "components/ScreenAlertPresenter.h"

#include <mutex>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/ScreenHost.h"
#include "sdk/Utilities.h"

namespace Quellora {

struct ScreenAlertPresenter::Target {
  // Held both while detaching and while presenting, so the host cannot be cleared in the middle of
  // a presentAlert call.
  std::mutex mutex;
  platform::ui::ScreenHost* host = nullptr;
};

ScreenAlertPresenter::ScreenAlertPresenter(platform::ui::ScreenHost& host) : target_(std::make_shared<Target>()) {
  target_->host = &host;
}

ScreenAlertPresenter::~ScreenAlertPresenter() { detach(); }

void ScreenAlertPresenter::detach() {
  std::lock_guard lock(target_->mutex);
  target_->host = nullptr;
}

void ScreenAlertPresenter::present(const Alert& alert) {
  std::vector<platform::ui::AlertButton> buttons;
  for (const auto& action : alert.actions) {
    // Only the cancel style maps to the cancel role; every other style becomes standard.
    const bool cancel = action.style == Alert::Action::Style::cancel;
    buttons.push_back({action.title, cancel ? platform::ui::AlertButton::Role::cancel : platform::ui::AlertButton::Role::standard,
                       action.handler});
  }
  // The Target is captured by shared pointer, so it outlives the presenter until the block has
  // run.
  platform::Services::current().mainQueue()->async([target = target_, alert, buttons] {
    std::lock_guard lock(target->mutex);
    if (target->host) target->host->presentAlert(alert.title, alert.message, buttons);
  });
}

std::shared_ptr<ScreenAlertPresenter> ScreenAlertPresenter::install(platform::ui::ScreenHost& host) {
  auto presenter = std::make_shared<ScreenAlertPresenter>(host);
  Utilities::setAlertPresenter(presenter);
  return presenter;
}

}  // namespace Quellora
