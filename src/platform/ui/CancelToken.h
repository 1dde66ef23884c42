#pragma once

#include <atomic>
#include <memory>

namespace Quellora::platform::ui {

// Handed to a view's task: marked cancelled when the view disappears.
class CancelToken {
 public:
  bool isCancelled() const { return flag_->load(); }
  void cancel() const { flag_->store(true); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace Quellora::platform::ui
