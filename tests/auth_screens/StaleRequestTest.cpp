#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "quellora/AppNotificationState.h"
#include "quellora/ApprovalRequestTestingResponse.h"
#include "quellora/ApprovalView.h"
#include "quellora/AuthenticationRequestEntryView.h"
#include "screens/auth/AuthenticationResponseModel.h"
#include "screens/auth/AuthenticationResponseView.h"
#include "screens/auth/RequestScreen.h"
#include "tests/auth_screens/AuthScreensFixture.h"

namespace Quellora {
namespace {

using namespace platform::ui;

// When another push replaces the request a screen shows.
enum class Moment { duringThePrompt, afterTheGatePassed, betweenTapAndSend };

const char* name(Moment moment) {
  switch (moment) {
    case Moment::duringThePrompt:
      return "during the prompt";
    case Moment::afterTheGatePassed:
      return "after the gate passed";
    case Moment::betweenTapAndSend:
      return "between tap and send";
  }
  return "";
}

struct Screen {
  std::string name;
  std::function<View()> make;
  std::string path;   // where its answer goes
  std::string idKey;  // the body member naming the request
  bool sendsOnPass;   // no buttons: the decision goes once the gate passes
  std::string answer;  // what it reports for a delivered approval
};

// The worker pool, except that work queued while held waits for release(); counts
// the work not yet finished.
class HoldableQueue final : public platform::DispatchQueue {
 public:
  explicit HoldableQueue(std::shared_ptr<platform::DispatchQueue> pool)
      : DispatchQueue("holdable", pool->clock()), pool_(std::move(pool)) {}

  void async(Work work) override {
    std::lock_guard lock(mutex_);
    ++unfinished_;
    Work counted = [this, work = std::move(work)] {
      work();
      std::lock_guard inner(mutex_);
      --unfinished_;
    };
    if (held_) {
      heldItems_.push_back(std::move(counted));
    } else {
      pool_->async(std::move(counted));
    }
  }
  bool isCurrent() const override { return pool_->isCurrent(); }

  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  // Lets the held work go; how many items were held.
  size_t release() {
    std::vector<Work> items;
    {
      std::lock_guard lock(mutex_);
      held_ = false;
      items.swap(heldItems_);
    }
    for (auto& item : items) pool_->async(std::move(item));
    return items.size();
  }
  size_t unfinished() const {
    std::lock_guard lock(mutex_);
    return unfinished_;
  }

 private:
  std::shared_ptr<platform::DispatchQueue> pool_;
  mutable std::mutex mutex_;
  bool held_ = false;
  std::vector<Work> heldItems_;
  size_t unfinished_ = 0;
};

// The answer screens, with the worker pool held so that a push can land between
// the tap and the moment the answer is built.
class StaleRequestTest : public testing::AuthScreensFixture {
 protected:
  StaleRequestTest() {
    AuthenticationResponseModel::resetForTesting();
    enrol("MEMBER-1");
    worker = std::make_shared<HoldableQueue>(platform::Services::current().globalQueue());
    platform::Services::current().setGlobalQueue(worker);
  }
  ~StaleRequestTest() override { AuthenticationResponseModel::resetForTesting(); }

  std::vector<Screen> screens() {
    auto record = [this](const std::string& outcome) { outcomes.push_back(outcome); };
    auto environment = [](View view) { return view.environmentObject(sharedNotificationStateObject()); };
    return {
        {"ApprovalView", [=] { return environment(View(ApprovalView{record, nullptr})); },
         "ApprovalResponseFunction", "requestId", false, "yes"},
        {"AuthenticationRequestEntryView",
         [=] { return environment(View(AuthenticationRequestEntryView{record, nullptr})); },
         "AuthenticationResponseFunction", "challengeId", false, "yes"},
        {"AuthenticationRequestView",
         [=] {
           return environment(View(AuthenticationRequestView{{[=] { record("approve"); }, [=] { record("deny"); },
                                                              [=] { record("cancel"); }}}));
         },
         "AuthenticationResponseFunction", "challengeId", false, "approve"},
        {"AuthenticationResponseView", [=] { return View(AuthenticationResponseView{"Yes", record}); },
         "AuthenticationResponseFunction", "challengeId", true, "yes"},
    };
  }

  // Lets held work go and runs the screen until the answers sent have come back.
  size_t releaseAndFinish(ScreenHost& host) {
    const size_t released = worker->release();
    EXPECT_TRUE(settle(host, [&] { return worker->unfinished() == 0; }));
    host.runUntilIdle();
    return released;
  }

  std::shared_ptr<HoldableQueue> worker;
  std::vector<std::string> outcomes;
};

TEST_F(StaleRequestTest, AnAnswerCarriesTheRequestShownOrNothingIsSent) {
  for (const Screen& screen : screens()) {
    for (const Moment moment : {Moment::duringThePrompt, Moment::afterTheGatePassed, Moment::betweenTapAndSend}) {
      SCOPED_TRACE(screen.name + ", push " + name(moment));
      ASSERT_TRUE(ApprovalRequestTestingResponse::shared().sendApprovalRequest());
      const int64_t shown = ApprovalRequestTestingResponse::shared().approvalData().requestId;
      pushed(shown);
      const size_t before = bodiesTo(screen.path).size();
      const size_t prompts = reasons().size();
      biometrics->enqueue({true, std::nullopt, std::chrono::milliseconds(300)});
      ScreenHost host(screen.make());
      host.runUntilIdle();
      ASSERT_EQ(reasons().size(), prompts + 1);

      worker->hold();
      if (moment == Moment::duringThePrompt) pushed(shown + 1000);
      host.advance(0.3);
      if (moment == Moment::afterTheGatePassed) pushed(shown + 1000);
      if (!screen.sendsOnPass && shows(host, "approveButton")) tap(host, "approveButton");
      if (moment == Moment::betweenTapAndSend) pushed(shown + 1000);
      releaseAndFinish(host);

      const auto bodies = bodiesTo(screen.path);
      for (size_t i = before; i < bodies.size(); ++i) EXPECT_EQ(bodies[i][screen.idKey], std::to_string(shown));
      // A tap already made, or a pass that already started the answer, goes to the request shown;
      // a pass or a tap after another push sends nothing.
      const bool answered = moment == Moment::betweenTapAndSend ||
                            (screen.sendsOnPass && moment == Moment::afterTheGatePassed);
      EXPECT_EQ(bodies.size() - before, answered ? 1u : 0u);
      if (!answered && !screen.sendsOnPass) {
        EXPECT_TRUE(shows(host, "authenticationFailedView"));  // the screen ended: no buttons to reuse the pass
        EXPECT_FALSE(shows(host, "approveButton"));
      }
      EXPECT_EQ(reasons().size(), prompts + 1);  // no pass reused, no new prompt for the other request
    }
  }
}

TEST_F(StaleRequestTest, AScreenAnswersTheRequestItFirstDisplays) {
  for (const Screen& screen : screens()) {
    // The host records the push, then presents the screen in the same main-queue turn; or the
    // hand-over has landed before the screen is presented.
    for (const bool landedFirst : {false, true}) {
      SCOPED_TRACE(screen.name + (landedFirst ? ", hand-over landed, then present" : ", present, then hand-over"));
      outcomes.clear();
      ASSERT_TRUE(ApprovalRequestTestingResponse::shared().sendApprovalRequest());
      pushed(ApprovalRequestTestingResponse::shared().approvalData().requestId);  // an earlier request
      ASSERT_TRUE(ApprovalRequestTestingResponse::shared().sendApprovalRequest());
      const int64_t shown = ApprovalRequestTestingResponse::shared().approvalData().requestId;
      const size_t before = bodiesTo(screen.path).size();
      biometrics->enqueue({true, std::nullopt, std::chrono::milliseconds(300)});
      AppNotificationState::shared().handleApprovalNotification(shown, "Sign-in request", "From a new device");
      if (landedFirst) mainQueue->runPending();
      ScreenHost host(screen.make());
      host.runUntilIdle();
      host.advance(0.3);
      if (!screen.sendsOnPass) {
        const auto title = host.find(byText("Sign-in request").within(host.find(byId("requestTitle")).one()));
        EXPECT_EQ(title.count(), 1u);
        EXPECT_TRUE(shows(host, "approveButton"));
        if (shows(host, "approveButton")) tap(host, "approveButton");
      }
      releaseAndFinish(host);
      EXPECT_FALSE(shows(host, "authenticationFailedView"));

      const auto bodies = bodiesTo(screen.path);
      EXPECT_EQ(bodies.size(), before + 1);
      if (bodies.size() > before) {
        EXPECT_EQ(bodies.back()[screen.idKey], std::to_string(shown));
      }
      if (screen.sendsOnPass) tap(host, "doneButton");
      EXPECT_EQ(outcomes, std::vector<std::string>{screen.answer});
    }
  }
}

TEST_F(StaleRequestTest, AStaleResponseScreenReportsTheFailure) {
  ASSERT_TRUE(ApprovalRequestTestingResponse::shared().sendApprovalRequest());
  const int64_t shown = ApprovalRequestTestingResponse::shared().approvalData().requestId;
  pushed(shown);
  biometrics->enqueue({true, std::nullopt, std::chrono::milliseconds(300)});
  ScreenHost host(View(AuthenticationResponseView{"Yes", [this](const std::string& o) { outcomes.push_back(o); }}));
  host.runUntilIdle();
  pushed(shown + 1);
  host.advance(0.3);
  releaseAndFinish(host);
  host.tap(host.find(byText("Done")).one());
  EXPECT_EQ(outcomes, std::vector<std::string>{"authentication_failed"});
  EXPECT_EQ(requestCount("AuthenticationResponseFunction"), 0u);
}

}  // namespace
}  // namespace Quellora
