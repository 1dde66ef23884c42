#pragma once

#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// The outcome of an approval answer as its presenter saw it; "Done" calls
// onGoNext.
struct ApprovalResponseView {
  ApprovalResponseView(std::string response, std::string message, bool isSuccess, std::function<void()> onGoNextValue)
      : onGoNext(std::move(onGoNextValue)),
        response_(std::move(response)),
        message_(std::move(message)),
        isSuccess_(isSuccess) {}

  std::function<void()> onGoNext;

  platform::ui::View body(platform::ui::Ctx& ctx) const;

 private:
  std::string response_;
  std::string message_;
  bool isSuccess_;
};

}  // namespace Quellora
