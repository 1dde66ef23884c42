/*
 * Tests the result screens shown after a decision. AuthenticationResponseView gates, sends the
 * decision once per request and shows the reply; AuthenticationRequestResponseView and
 * ApprovalResponseView only display a result they are given. The helper shown reads the
 * illustration, the matched title key and whether the title is green; sentence reads the text
 * under decisionSentence; tapDone taps Done and reports whether a value came out.
 * AuthenticationResponseModel::resetForTesting runs around each test and before each looped case,
 * because the delivered-decision record outlives a single screen, and the first test relies on
 * that.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "quellora/platform/ui/Color.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "quellora/AppNotificationState.h"
#include "quellora/ApprovalRequestTestingResponse.h"
#include "screens/auth/ApprovalResponseView.h"
#include "screens/auth/AuthenticationRequestResponseView.h"
#include "screens/auth/AuthenticationResponseModel.h"
#include "screens/auth/AuthenticationResponseView.h"
#include "screens/auth/DecisionResultScreen.h"
#include "tests/auth_screens/AuthScreensFixture.h"

namespace Quellora {
namespace {

using namespace platform::ui;
using testing::ScriptedAnswer;

const std::string kDecisionPath = "AuthenticationResponseFunction";
// A title whose foreground equals this colour counts as green; any other colour counts as red.
const Color kGreen = Color::rgb(0.204, 0.780, 0.349);

// What a result screen shows: its illustration, its title and the title's
// colour.
struct Shown {
  std::string image;
  std::string titleKey;
  bool green;
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  return out << shown.image << " / " << shown.titleKey << (shown.green ? " / green" : " / red");
}

Shown shown(const ScreenHost& host) {
  // The image is "declined" unless an "approved" image is found.
  Shown result{host.find(byImage("approved")).count() ? "approved" : "declined", "", false};
  // Every key is tried inside the decisionTitle node, and the last match sets both the key and the
  // green flag.
  for (const char* key : {"authentication_response_approveTitle", "authentication_response_declineTitle",
                          "authentication_response_failed", "approval_response_approveTitle",
                          "approval_response_declineTitle", "approval_response_failed"}) {
    auto found = host.find(byText(decisionKitText(key)).within(host.find(byId("decisionTitle")).one()));
    if (found.count() == 0) continue;
    result.titleKey = key;
    result.green = found.one().foreground() == kGreen;
  }
  return result;
}

std::string sentence(const ScreenHost& host) {
  return host.find(byKind("Text").within(host.find(byId("decisionSentence")).one())).one().text();
}

class DecisionResultScreensTest : public testing::AuthScreensFixture {
 protected:
  DecisionResultScreensTest() {
    AuthenticationResponseModel::resetForTesting();
    enrol("MEMBER-1");
    EXPECT_TRUE(ApprovalRequestTestingResponse::shared().sendApprovalRequest());
    requestId = ApprovalRequestTestingResponse::shared().approvalData().requestId;
    pushed(requestId);
  }
  // Reset again, so the delivered record does not carry over into the next test.
  ~DecisionResultScreensTest() override { AuthenticationResponseModel::resetForTesting(); }

  AuthenticationResponseView responseView(const std::string& response) {
    // The response is passed as written; the cases use spellings such as Yes, YES and no.
    return {response, [this](const std::string& value) { reported.push_back(value); }};
  }
  // Taps "Done" and says whether it reported anything.
  bool tapDone(ScreenHost& host) {
    const size_t before = reported.size();
    host.tap(host.find(byText("Done")).one());
    host.runUntilIdle();
    return reported.size() > before;
  }

  int64_t requestId = 0;
  std::vector<std::string> reported;
};

TEST_F(DecisionResultScreensTest, TheDecisionIsSentOnceAfterThePassedGateAndASecondShowingShowsItsReply) {
  service->script(
      kDecisionPath,
      ScriptedAnswer::json(200, R"({"status": "Success", "message": "Recorded"})").delayed(std::chrono::seconds(20)));
  // With a 300 ms gate delay, nothing is sent and Done stays disabled until host.advance.
  biometrics->enqueue({true, std::nullopt, std::chrono::milliseconds(300)});
  {
    ScreenHost host(responseView("Yes"));
    host.runUntilIdle();
    EXPECT_EQ(requestCount(kDecisionPath),
              0u);  // the owner has not passed the gate yet
    ASSERT_EQ(reasons().size(), 1u);
    EXPECT_FALSE(host.find(byText("Done")).one().isEnabled());
    host.advance(0.3);
    ASSERT_TRUE(service->waitForRequests(2, std::chrono::seconds(10)));  // the test push, then the decision
    EXPECT_FALSE(tapDone(host));                                         // still waiting for the reply
    EXPECT_EQ(shown(host), (Shown{"approved", "authentication_response_approveTitle", true}));
    EXPECT_EQ(sentence(host), defaultDecisionSentence("authentication_response_viewText", "approved"));
    service->releaseHeldAnswers();
    ASSERT_TRUE(settle(host, [&] { return host.find(byText("Done")).one().isEnabled(); }));
    // The reply's message replaces the default sentence.
    EXPECT_EQ(sentence(host), "Recorded");
    EXPECT_TRUE(tapDone(host));
    EXPECT_EQ(reported, std::vector<std::string>{"yes"});
  }
  // A second showing for the same request finds the decision already delivered. It shows the
  // recorded message at once and sends nothing.
  ScreenHost again(responseView("Yes"));
  again.runUntilIdle();
  EXPECT_EQ(sentence(again), "Recorded");
  EXPECT_TRUE(tapDone(again));
  EXPECT_EQ(reported, (std::vector<std::string>{"yes", "yes"}));
  EXPECT_EQ(requestCount(kDecisionPath), 1u);
  EXPECT_EQ(reasons().size(), 1u);  // no second prompt either
  const auto bodies = bodiesTo(kDecisionPath);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["userResponse"], "APPROVED");
}

// Showings of the screen for one request, one after the other: each sends its decision after its own
// gate unless that decision was delivered already.
TEST_F(DecisionResultScreensTest, EachDecisionIsDeliveredOnceAndAFailedOneIsSentAgain) {
  struct Showing {
    std::string response;
    std::string reply;  // scripted for its send; empty: none expected
    std::string done;   // what "Done" reports
    std::string sent;   // the "userResponse" of the last decision sent so far
  };
  struct Case {
    std::string name;
    std::vector<Showing> showings;
  };
  const std::string recorded = R"({"status": "SUCCESS", "message": "Recorded"})";
  // In the first case, a lowercase "no" after a delivered "No" sends nothing. In the second, a
  // failed send is retried, and "YES" then counts as already delivered.
  const std::vector<Case> cases{
      {"approved, then denied, then denied again",
       {{"Yes", recorded, "yes", "APPROVED"}, {"No", recorded, "no", "DENIED"}, {"no", "", "no", "DENIED"}}},
      {"a failed approval, sent again",
       {{"yes", R"({"status": "FAILURE", "message": "Busy"})", "authentication_failed", "APPROVED"},
        {"yes", recorded, "yes", "APPROVED"},
        {"YES", "", "yes", "APPROVED"}}},
      {"no reply, sent again",
       {{"yes", "not json", "authentication_failed", "APPROVED"}, {"yes", recorded, "yes", "APPROVED"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AuthenticationResponseModel::resetForTesting();
    ASSERT_TRUE(ApprovalRequestTestingResponse::shared().sendApprovalRequest());
    pushed(ApprovalRequestTestingResponse::shared().approvalData().requestId);
    // Request counts carry over from earlier cases, so sends are measured from sentBefore.
    const size_t sentBefore = requestCount(kDecisionPath);
    size_t sends = 0;
    for (const Showing& showing : c.showings) {
      SCOPED_TRACE(showing.response);
      reported.clear();
      const size_t prompts = reasons().size();
      // Only showings that send get a scripted reply and a passing gate answer.
      if (!showing.reply.empty()) {
        service->scriptOnce(kDecisionPath, ScriptedAnswer::json(200, showing.reply));
        biometrics->enqueue({true, std::nullopt, {}});
        ++sends;
      }
      ScreenHost host(responseView(showing.response));
      ASSERT_TRUE(settle(host, [&] { return host.find(byText("Done")).one().isEnabled(); }));
      EXPECT_EQ(reasons().size(), prompts + (showing.reply.empty() ? 0 : 1)) << "a gate for each decision sent";
      ASSERT_EQ(requestCount(kDecisionPath), sentBefore + sends);
      EXPECT_EQ(bodiesTo(kDecisionPath).back()["userResponse"], showing.sent);
      EXPECT_TRUE(tapDone(host));
      EXPECT_EQ(reported, std::vector<std::string>{showing.done});
    }
  }
}

TEST_F(DecisionResultScreensTest, AFailedGateSendsNothingAndDoneReportsTheFailure) {
  // userCancel and lockout both fail the gate; each loop iteration gets a fresh host.
  for (Outcome outcome : {Outcome{false, Code::userCancel, {}}, Outcome{false, Code::lockout, {}}}) {
    reported.clear();
    biometrics->enqueue(outcome);
    ScreenHost host(responseView("yes"));
    host.runUntilIdle();
    EXPECT_EQ(shown(host), (Shown{"declined", "authentication_response_failed", false}));
    EXPECT_EQ(sentence(host), decisionKitText("authentication_response_failed"));
    EXPECT_TRUE(tapDone(host));
    EXPECT_EQ(reported, std::vector<std::string>{"authentication_failed"});
  }
  EXPECT_EQ(requestCount(kDecisionPath), 0u);
}

TEST_F(DecisionResultScreensTest, RepliesAreJudgedByTheirStatusWhateverItsCase) {
  struct Case {
    std::string reply;
    std::string response;
    Shown form;
    std::string sentence;  // empty: the default one
    std::string done;
  };
  // status is compared without regard to case: success and SUCCESS pass, while SUCCESSFUL and
  // FAILURE fail. A non-empty message replaces the sentence, and a body that is not a JSON object
  // gives the failure text.
  const std::vector<Case> cases{
      {R"({"status": "success", "message": "Noted"})",
       "YES",
       {"approved", "authentication_response_approveTitle", true},
       "Noted",
       "yes"},
      {R"({"status": "SUCCESS", "message": ""})",
       "no",
       {"declined", "authentication_response_declineTitle", false},
       "",
       "no"},
      {R"({"status": "SUCCESSFUL", "message": "Odd"})",
       "yes",
       {"declined", "authentication_response_failed", false},
       "Odd",
       "authentication_failed"},
      {R"({"status": "FAILURE", "message": "Unknown challenge"})",
       "yes",
       {"declined", "authentication_response_failed", false},
       "Unknown challenge",
       "authentication_failed"},
      {"not json",
       "yes",
       {"declined", "authentication_response_failed", false},
       decisionKitText("authentication_response_failed"),
       "authentication_failed"},
      {R"(["a list"])",
       "yes",
       {"declined", "authentication_response_failed", false},
       decisionKitText("authentication_response_failed"),
       "authentication_failed"},
  };
  for (const Case& c : cases) {
    AuthenticationResponseModel::resetForTesting();
    reported.clear();
    service->scriptOnce(kDecisionPath, ScriptedAnswer::json(200, c.reply));
    biometrics->enqueue({true, std::nullopt, {}});
    ScreenHost host(responseView(c.response));
    ASSERT_TRUE(settle(host, [&] { return host.find(byText("Done")).one().isEnabled(); })) << c.reply;
    EXPECT_EQ(shown(host), c.form) << c.reply;
    // An empty expected sentence means the default one built with "denied", which is what the
    // SUCCESS/no case expects.
    EXPECT_EQ(sentence(host),
              c.sentence.empty() ? defaultDecisionSentence("authentication_response_viewText", "denied") : c.sentence)
        << c.reply;
    EXPECT_TRUE(tapDone(host));
    EXPECT_EQ(reported, std::vector<std::string>{c.done}) << c.reply;
  }
}

TEST_F(DecisionResultScreensTest, WithoutAPushedRequestNothingIsSent) {
  pushed(std::nullopt);
  ScreenHost host(responseView("yes"));
  host.runUntilIdle();
  // With the request cleared, no gate prompt is shown.
  EXPECT_TRUE(reasons().empty());
  EXPECT_EQ(shown(host), (Shown{"declined", "authentication_response_failed", false}));
  EXPECT_TRUE(tapDone(host));
  EXPECT_EQ(reported, std::vector<std::string>{"authentication_failed"});
  EXPECT_EQ(requestCount(kDecisionPath), 0u);
}

TEST_F(DecisionResultScreensTest, TheRequestResponseScreenShowsAFailedDeliveryAsFailureWhateverTheAnswer) {
  struct Case {
    std::string response;
    bool isSuccess;
    Shown form;
    std::string done;
  };
  // isSuccess false gives the failure form whatever the response. When it is true, "YES" shows
  // approved and reports yes. "approved" shows the decline title yet is reported back unchanged.
  for (const Case& c : std::vector<Case>{
           {"yes", false, {"declined", "authentication_response_failed", false}, "authentication_failed"},
           {"no", false, {"declined", "authentication_response_failed", false}, "authentication_failed"},
           {"YES", true, {"approved", "authentication_response_approveTitle", true}, "yes"},
           {"approved", true, {"declined", "authentication_response_declineTitle", false}, "approved"},
       }) {
    reported.clear();
    ScreenHost host(AuthenticationRequestResponseView(c.response, "", c.isSuccess,
                                                      [this](const std::string& v) { reported.push_back(v); }));
    host.runUntilIdle();
    EXPECT_EQ(shown(host), c.form) << c.response << c.isSuccess;
    // The default sentence uses the response when the result failed, and the reported value
    // otherwise.
    EXPECT_EQ(sentence(host),
              defaultDecisionSentence("authentication_response_viewText",
                                      c.done == "authentication_failed" ? std::string(c.response) : c.done));
    EXPECT_TRUE(tapDone(host));
    EXPECT_EQ(reported, std::vector<std::string>{c.done});
  }
}

TEST_F(DecisionResultScreensTest, TheApprovalScreenHasItsOwnFailureTitleAndItsBackBarDoesWhatDoneDoes) {
  int calls = 0;
  // ApprovalResponseView takes its message directly, so "Not sent" becomes the sentence.
  ScreenHost failed(ApprovalResponseView("yes", "Not sent", false, [&calls] { ++calls; }));
  failed.runUntilIdle();
  EXPECT_EQ(shown(failed), (Shown{"declined", "approval_response_failed", false}));
  EXPECT_EQ(sentence(failed), "Not sent");
  failed.tap(failed.find(byText("Done")).one());
  EXPECT_EQ(calls, 1);
  // Without developer mode there is no back bar.
  EXPECT_EQ(failed.find(byId("decisionBackBar")).count(), 0u);
  const ColorComponents top = failed.pixel(2, 2);  // the gradient reaches under the status bar
  // A component sum below 2.5 rules out white under the status bar.
  EXPECT_LT(top.r + top.g + top.b, 2.5);

  platform::Services::current().userDefaults()->set("isDeveloperMode", true);
  ScreenHost approved(ApprovalResponseView("YES", "", true, [&calls] { ++calls; }));
  approved.runUntilIdle();
  EXPECT_EQ(shown(approved), (Shown{"approved", "approval_response_approveTitle", true}));
  EXPECT_EQ(sentence(approved), defaultDecisionSentence("approval_response_viewText", "yes"));
  const auto bar = approved.find(byId("decisionBackBar")).one();
  // tap returns whether something handled it; the back bar's button calls the same callback as
  // Done.
  EXPECT_TRUE(approved.tap(approved.find(byKind("Button").within(bar)).one()).handled);
  EXPECT_EQ(calls, 2);

  // With a null callback, the screen still renders the decline form.
  ScreenHost absent(ApprovalResponseView("no", "", true, nullptr));
  absent.runUntilIdle();
  EXPECT_EQ(shown(absent), (Shown{"declined", "approval_response_declineTitle", false}));
  absent.tap(absent.find(byText("Done")).one());  // nothing to call, nothing fails
}

}  // namespace
}  // namespace Quellora
