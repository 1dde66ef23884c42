#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace Quellora {

// The details of the last verification: the stored full name and member number,
// a document card (status and three scores) and a risk card (person-search
// result, score and rating), taken from VerificationResponse::shared() when the
// screen is first shown; a back-home button. A missing status shows "Unknown" in red.
struct VerificationDataView {
  // Called by the document card's title button and by the back-home button.
  std::function<void()> onGoNext;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
