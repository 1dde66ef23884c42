#pragma once

#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// The layout the three decision result screens share: the illustration, a green
// or red title from the kit's table, the sentence and "Done" (with the
// developer back bar doing what "Done" does).
struct DecisionResultScreen {
  std::string image;     // "approved" or "declined"
  std::string titleKey;  // a kit text key
  bool isGreen = false;
  std::string sentence;  // shown verbatim
  bool doneDisabled = false;
  std::function<void()> action;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

// A result screen by the answer once delivered, else the failure form
// ("declined" and the red "<keyPrefix>_response_failed"); `keyPrefix` is
// "approval" or "authentication".
DecisionResultScreen decisionResultScreen(const std::string& keyPrefix, const std::string& response, bool delivered,
                                          const std::string& sentence, std::function<void()> action);
// The kit's text for `key`.
std::string decisionKitText(const std::string& key);
// An answer counts as an approval when it lower-cases to "yes".
bool isApprovalAnswer(const std::string& response);
// The default sentence: the kit text of `viewTextKey`, a blank, `word` and a
// full stop.
std::string defaultDecisionSentence(const std::string& viewTextKey, const std::string& word);

}  // namespace Quellora
