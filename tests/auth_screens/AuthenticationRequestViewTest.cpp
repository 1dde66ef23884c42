/*
 * Tests AuthenticationRequestView, which gates, sends its decision to the authentication response
 * path, and then calls its approve, deny or cancel callback. Each callback appends its name to
 * calls, and tests compare that vector whole to catch repeats. The fixture constructor prepares
 * every test: it enrols a member, pushes a test request and queues one passing biometric answer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/ui/ScreenHost.h"
#include "quellora/AppNotificationState.h"
#include "quellora/ApprovalRequestTestingResponse.h"
#include "screens/auth/RequestScreen.h"
#include "tests/auth_screens/AuthScreensFixture.h"

namespace Quellora {
namespace {

using namespace platform::ui;
using testing::ScriptedAnswer;

const std::string kDecisionPath = "AuthenticationResponseFunction";

// The request screen that sends its own decision.
class AuthenticationRequestViewTest : public testing::AuthScreensFixture {
 protected:
  // The single passing answer queued here is used by the first screen a test builds.
  AuthenticationRequestViewTest() {
    enrol("MEMBER-1");
    EXPECT_TRUE(ApprovalRequestTestingResponse::shared().sendApprovalRequest());
    requestId = ApprovalRequestTestingResponse::shared().approvalData().requestId;
    pushed(requestId);
    biometrics->enqueue({true, std::nullopt, {}});
  }

  // The three callbacks are passed in this order: approve, deny, cancel.
  View screen() {
    return View(AuthenticationRequestView{{[this] { calls.push_back("approve"); }, [this] { calls.push_back("deny"); },
                                           [this] { calls.push_back("cancel"); }}})
        .environmentObject(sharedNotificationStateObject());
  }

  int64_t requestId = 0;
  std::vector<std::string> calls;
};

TEST_F(AuthenticationRequestViewTest, ADoubleTapSendsOnceAndCallsBackOnce) {
  ScreenHost host(screen());
  host.runUntilIdle();
  ASSERT_EQ(reasons(), std::vector<std::string>{"Authentication Request\n\nAuthenticate to continue"});
  // script holds answers for 20 s, so the second approve and the deny land while the first send is
  // in flight.
  service->script(kDecisionPath, ScriptedAnswer::json(200, R"({"status": "success", "message": "ok"})")
                                     .delayed(std::chrono::seconds(20)));
  tap(host, "approveButton");
  tap(host, "approveButton");
  tap(host, "denyButton");
  // Waits for two requests: the test push and the one decision.
  ASSERT_TRUE(service->waitForRequests(2, std::chrono::seconds(10)));
  service->releaseHeldAnswers();
  ASSERT_TRUE(settle(host, [&] { return !calls.empty(); }));
  host.advance(2.0);
  EXPECT_EQ(calls, std::vector<std::string>{"approve"});
  const auto bodies = bodiesTo(kDecisionPath);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["userResponse"], "APPROVED");
}

TEST_F(AuthenticationRequestViewTest, ADeliveredDecisionDisablesTheButtonsAndNoSecondOneIsSent) {
  ScreenHost host(screen());
  host.runUntilIdle();
  tap(host, "denyButton");
  ASSERT_TRUE(settle(host, [&] { return !calls.empty(); }));
  host.runUntilIdle();
  EXPECT_TRUE(shows(host, "authenticatedView"));
  EXPECT_FALSE(host.find(byId("approveButton")).one().isEnabled());
  EXPECT_FALSE(host.find(byId("denyButton")).one().isEnabled());
  tap(host, "approveButton");
  tap(host, "denyButton");
  host.runUntilIdle();
  EXPECT_EQ(calls, std::vector<std::string>{"deny"});
  EXPECT_EQ(requestCount(kDecisionPath), 1u);
}

TEST_F(AuthenticationRequestViewTest, AFailedDeliveryShowsTheFailureAndCallsNeitherCallback) {
  // A FAILURE status and a non-JSON body both count as a failed delivery.
  for (const char* answer : {R"({"status": "FAILURE", "message": "Unknown challenge"})", "not json"}) {
    calls.clear();
    service->scriptOnce(kDecisionPath, ScriptedAnswer::json(200, answer));
    ScreenHost host(screen());
    // Queued in every iteration, so each host after the first still finds a passing answer.
    biometrics->enqueue({true, std::nullopt, {}});
    host.runUntilIdle();
    tap(host, "denyButton");
    ASSERT_TRUE(settle(host, [&] { return shows(host, "authenticationFailedView"); })) << answer;
    EXPECT_TRUE(calls.empty()) << answer;
    host.tap(host.find(byText("button_backHome")).one());  // the kit text without a strings table
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});
  }
}

TEST_F(AuthenticationRequestViewTest, ARequestIdChangedOrMissingAtSendTimeSendsNothing) {
  ScreenHost host(screen());
  host.runUntilIdle();
  pushed(requestId + 100);  // another push replaced the request shown: the screen ends
  host.runUntilIdle();
  EXPECT_TRUE(shows(host, "authenticationFailedView"));
  EXPECT_FALSE(shows(host, "approveButton"));
  EXPECT_TRUE(calls.empty());

  // A push without an id clears the request, so the later approve tap fails and sends nothing.
  pushed(std::nullopt);
  biometrics->enqueue({true, std::nullopt, {}});
  ScreenHost second(screen());
  second.runUntilIdle();
  tap(second, "approveButton");
  second.runUntilIdle();
  EXPECT_TRUE(shows(second, "authenticationFailedView"));
  EXPECT_EQ(requestCount(kDecisionPath), 0u);
}

}  // namespace
}  // namespace Quellora
