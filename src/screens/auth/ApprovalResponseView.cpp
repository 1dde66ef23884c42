/*
 * Builds the approval outcome screen: it shows the presenter's message when it is non-empty,
 * otherwise a default sentence keyed by the lower-cased response, and "Done" calls onGoNext only
 * if it is set.
 */
#include "screens/auth/ApprovalResponseView.h"

#include "screens/auth/DecisionResultScreen.h"
#include "sdk/UnicodeText.h"

namespace Quellora {

platform::ui::View ApprovalResponseView::body(platform::ui::Ctx&) const {
  const std::string sentence =
      message_.empty() ? defaultDecisionSentence("approval_response_viewText", UnicodeText::lowercased(response_))
                       : message_;
  return decisionResultScreen("approval", response_, isSuccess_, sentence, [onGoNext = onGoNext] {
    if (onGoNext) onGoNext();
  });
}

}  // namespace Quellora
