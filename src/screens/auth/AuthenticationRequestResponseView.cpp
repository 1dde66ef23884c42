/*
 * Builds the authentication outcome screen from the presenter's answer and delivery result,
 * falling back to a default sentence keyed by the lower-cased response when no message was given.
 */
#include "screens/auth/AuthenticationRequestResponseView.h"

#include "screens/auth/DecisionResultScreen.h"
#include "sdk/UnicodeText.h"

namespace Quellora {

platform::ui::View AuthenticationRequestResponseView::body(platform::ui::Ctx&) const {
  const std::string sentence =
      message_.empty() ? defaultDecisionSentence("authentication_response_viewText", UnicodeText::lowercased(response))
                       : message_;
  // The reported value is fixed when body runs: the lower-cased response on success, otherwise
  // "authentication_failed". The callback is called only if set.
  return decisionResultScreen("authentication", response, isSuccess_, sentence,
                              [onGoNext = onGoNext, value = isSuccess_ ? UnicodeText::lowercased(response)
                                                                       : std::string("authentication_failed")] {
                                if (onGoNext) onGoNext(value);
                              });
}

}  // namespace Quellora
