#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace Quellora::platform::ui {
class Text;
}

namespace Quellora {

// A failed chip read: the tips for a good read, a retry button while attempts
// remain and a button to go on without the chip. Its texts go through the
// host's string table. Keeps no state.
class ScanChipRetryView {
 public:
  ScanChipRetryView(int64_t currentRetryCount, std::function<void()> retry, std::function<void()> back,
                    std::function<void()> skip);
  // No failed attempt yet.
  ScanChipRetryView(std::function<void()> retry, std::function<void()> back, std::function<void()> skip)
      : ScanChipRetryView(0, std::move(retry), std::move(back), std::move(skip)) {}

  std::function<void()> onRetry;
  std::function<void()> onBack;
  std::function<void()> onSkip;

  // "Attempt n of 3 failed" and "Try Again (n+1/3)": the host's entries for their
  // format keys, filled with the counts. Then the skip label for the count.
  platform::ui::Text attemptText() const;
  platform::ui::Text retryText() const;
  std::string skipText() const;

  platform::ui::View body(platform::ui::Ctx& ctx) const;

 private:
  int64_t currentRetryCount_ = 0;
  int64_t maxRetries_ = 3;
};

}  // namespace Quellora
