#include "screens/auth/ApprovalResponseView.h"

#include "screens/auth/DecisionResultScreen.h"
#include "sdk/UnicodeText.h"

namespace Quellora {

platform::ui::View ApprovalResponseView::body(platform::ui::Ctx&) const {
  const bool approval = isApprovalAnswer(response_);
  DecisionResultScreen screen;
  screen.image = isSuccess_ && approval ? "approved" : "declined";
  screen.titleKey = !isSuccess_ ? "approval_response_failed"
                    : approval  ? "approval_response_approveTitle"
                                : "approval_response_declineTitle";
  screen.isGreen = isSuccess_ && approval;
  screen.sentence = message_.empty() ? defaultDecisionSentence("approval_response_viewText", UnicodeText::lowercased(response_))
                                     : message_;
  screen.action = [onGoNext = onGoNext] {
    if (onGoNext) onGoNext();
  };
  return screen;
}

}  // namespace Quellora
