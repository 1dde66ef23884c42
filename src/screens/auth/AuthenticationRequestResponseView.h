#pragma once

#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// The outcome of an authentication answer as its presenter saw it. A failed
// delivery shows the failure form whatever the answer; "Done" reports the
// answer lower-cased, or "authentication_failed" when the delivery failed.
struct AuthenticationRequestResponseView {
  AuthenticationRequestResponseView(std::string responseValue, std::string message, bool isSuccess,
                                    std::function<void(const std::string&)> onGoNextValue)
      : response(std::move(responseValue)),
        onGoNext(std::move(onGoNextValue)),
        message_(std::move(message)),
        isSuccess_(isSuccess) {}

  std::string response;
  std::function<void(const std::string&)> onGoNext;

  platform::ui::View body(platform::ui::Ctx& ctx) const;

 private:
  std::string message_;
  bool isSuccess_;
};

}  // namespace Quellora
