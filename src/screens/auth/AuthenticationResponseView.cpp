/*
 * Renders the authentication decision screen, driven by an AuthenticationResponseModel kept as
 * view state under "model". On appearance the model gets the decision value ("Approved" for an
 * approval answer, else "Deny") and the view lifetime. Each change of the gate's state is
 * forwarded to gateChanged. Until the model answers, the screen shows the success form with Done
 * disabled; afterwards it shows the submission result and message.
 */
#include "screens/auth/AuthenticationResponseView.h"

#include "platform/ui/Ctx.h"
#include "screens/auth/AuthenticationResponseModel.h"
#include "screens/auth/DecisionResultScreen.h"
#include "sdk/UnicodeText.h"

namespace Quellora {
using namespace platform::ui;

View AuthenticationResponseView::body(Ctx& ctx) const {
  auto model = ctx.stateObject<AuthenticationResponseModel>(
      "model", [] { return std::make_shared<AuthenticationResponseModel>(); });
  ctx.observe(*model->gate());
  const bool approval = isApprovalAnswer(response);
  const std::string sentence =
      model->displayMessage().empty()
          ? defaultDecisionSentence("authentication_response_viewText", approval ? "approved" : "denied")
          : model->displayMessage();
  std::weak_ptr<AuthenticationResponseModel> weak = model;
  // The answer is lower-cased at render time. Done does nothing before the model has answered or
  // after the model is gone.
  auto done = [weak, onGoNext = onGoNext, answer = UnicodeText::lowercased(response)] {
    auto m = weak.lock();
    if (!m || !m->isAnswered()) return;
    if (onGoNext) onGoNext(m->submissionSucceeded() ? answer : "authentication_failed");
  };
  DecisionResultScreen screen = decisionResultScreen(
      "authentication", response, !model->isAnswered() || model->submissionSucceeded(), sentence, done);
  screen.doneDisabled = !model->isAnswered();
  return View(screen)
      .onAppear([weak, value = std::string(approval ? "Approved" : "Deny"), lifetime = ctx.lifetime()] {
        if (auto m = weak.lock()) m->appeared(value, lifetime);
      })
      .onChange<int>(static_cast<int>(model->gate()->state()), [weak](const int&, const int& now) {
        if (auto m = weak.lock()) m->gateChanged(static_cast<AuthenticationState>(now));
      });
}

}  // namespace Quellora
