#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace Quellora::platform::ui {

// Handed to a view's task (marked cancelled when the view disappears); every
// element has one too, cancelled when its identity goes away.
class CancelToken {
 public:
  bool isCancelled() const { return flag_->load(); }
  void cancel() const { flag_->store(true); }
  // `work` that does nothing once the token is cancelled (a late timer or task result).
  std::function<void()> guard(std::function<void()> work) const {
    return [flag = flag_, work = std::move(work)] {
      if (!flag->load()) work();
    };
  }

 private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace Quellora::platform::ui
