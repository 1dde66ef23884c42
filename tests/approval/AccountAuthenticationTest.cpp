/*
 * Checks account authentication against the fixture's reference service. Each test enrols a member
 * id in the keychain store, may script the next answer on the auth path, and calls
 * authenticateAccount. It then checks the returned flag, whether the member id is still stored,
 * the requests the service received and the log lines. The fixture's constructor enrols kMember
 * before every test, so a test that needs no member must remove it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/UserDefaults.h"
#include "quellora/AuthenticationResponse.h"
#include "quellora/QuelloraSDK.h"
#include "service/LogRedaction.h"
#include "tests/approval/ApprovalServiceFixture.h"

namespace Quellora {
namespace {

using nlohmann::json;
using testing::ScriptedAnswer;

const std::string kAuthPath = "auth/api/auth";
const std::string kMember = "MEMBER-0123456789";

class AccountAuthenticationTest : public testing::ApprovalServiceFixture {
 protected:
  AccountAuthenticationTest() { enrol(kMember); }

  // A fresh AuthenticationResponse on each call, so no flag or token carries over between calls in
  // one test.
  bool authenticate() { return AuthenticationResponse().authenticateAccount(); }
  // True whenever any value is stored under kMemberKey, so a deleted member is told apart from a
  // kept one.
  static bool enrolled() { return memberStore().value(kMemberKey).has_value(); }
  // Counts requests to the auth path through bodiesTo, which parses every such body as JSON.
  size_t calls() const { return bodiesTo(kAuthPath).size(); }

  // Always HTTP 200; the status that matters is the one inside authentication_data, and payload is
  // a string holding JSON text, not nested JSON.
  static ScriptedAnswer envelope(int64_t status, const std::string& payload) {
    return ScriptedAnswer::json(
        200, json({{"authentication_data", {{"statusCode", status}, {"message", "m"}, {"payload", payload}}}}).dump());
  }
};

// The first call returns true while isAccountActive stays false; after the member is re-added with
// false, the call returns false but the member stays enrolled.
TEST_F(AccountAuthenticationTest, AKnownMemberIsActiveOrNot) {
  service->addMember(kMember, true);
  AuthenticationResponse response;
  EXPECT_TRUE(response.authenticateAccount());
  EXPECT_FALSE(response.isAccountActive);
  EXPECT_FALSE(response.registrationToken());  // no push token stored
  const auto requests = service->receivedRequests();
  ASSERT_EQ(requests.size(), 1u);
  // The query carries the fixture's client ids 7 and 9 and the full, untruncated member id.
  EXPECT_EQ(requests[0].query, "clientId=7&clientGroupId=9&accountNumber=" + kMember);
  EXPECT_EQ(json::parse(requests[0].body),
            json({{"deviceId", "6F9619FF-8B86-4D11-B42D-00C04FC964FF"}, {"deviceModel", "iPhone; iOS: 18.2"}}));

  service->addMember(kMember, false);
  EXPECT_FALSE(authenticate());
  EXPECT_TRUE(enrolled());
}

TEST_F(AccountAuthenticationTest, MemberIdsOfAnyLengthAreLoggedTruncated) {
  // Ids of 3, 8, 10 and 36 characters; truncatedId gives the expected logged form for each length.
  for (const std::string memberId : {"Mq7", "MQ7Z-K3X", "MQ7Z-K3X9P", "3F2504E0-4F89-11D3-9A0C-0305E82C3301"}) {
    SCOPED_TRACE(memberId);
    // Re-enrolled each pass so the request and both log lines name this id.
    enrol(memberId);
    service->addMember(memberId, true);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(authenticate());
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(service->receivedRequests().back().query, "clientId=7&clientGroupId=9&accountNumber=" + memberId);
    for (const std::string label : {", value: ", ", accountNumber="}) {
      const size_t at = console.find(label);
      ASSERT_NE(at, std::string::npos) << label;
      // Takes the text from just after the label to the end of its line, e.g. "..., value: X\n"
      // gives "X".
      const std::string shown = console.substr(at + label.size(), console.find('\n', at) - at - label.size());
      EXPECT_EQ(shown, truncatedId(memberId)) << label;
    }
  }
}

// Only statuses 403 and 404 inside the envelope delete the member. A 201 or 500 envelope, a bare
// HTTP 401 and an envelope without "message" all fail but keep it.
TEST_F(AccountAuthenticationTest, TheMemberIdIsDeletedOnlyWhenTheServiceRefusesTheMember) {
  struct Case {
    ScriptedAnswer answer;
    bool kept;
  };
  const std::vector<Case> cases = {
      {envelope(201, "[]"), true},
      {envelope(500, "[]"), true},
      {ScriptedAnswer::json(401, R"({"message":"no"})"), true},
      {ScriptedAnswer::json(200, R"({"authentication_data":{"statusCode":200,"payload":"[]"}})"), true},
      {envelope(403, ""), false},
      {envelope(404, ""), false},
  };
  // Each case enrols again first because a deleting case removed the member.
  for (const auto& [answer, kept] : cases) {
    enrol(kMember);
    service->scriptOnce(kAuthPath, answer);
    EXPECT_FALSE(authenticate()) << answer.body;
    EXPECT_EQ(enrolled(), kept) << answer.status << " " << answer.body;
  }
  // The reference service refuses a member it does not know.
  enrol(kMember);
  // With nothing scripted, the service answers itself and refuses kMember, since no addMember call
  // made it known in this test.
  EXPECT_FALSE(authenticate());
  EXPECT_FALSE(enrolled());
}

// The payload must be an array of objects only. One entry with a whole positive AccountActive is
// enough, even after a zero. Strings, fractions, negatives, 1e30, the unsigned maximum and a stray
// non-object element all fail.
TEST_F(AccountAuthenticationTest, OnlyAnArrayWithAWholePositiveAccountActiveCounts) {
  const std::vector<std::pair<std::string, bool>> payloads = {
      {R"([{"AccountActive":0},{"AccountActive":3}])", true},
      {R"([{"AccountActive":1,"AccountId":1,"DeviceId":"d"}])", true},
      {"[]", false},
      {R"({"AccountActive":1})", false},
      {R"([{"AccountActive":"1"}])", false},
      {R"([{"AccountActive":0.5}])", false},
      {R"([{"AccountActive":1.0}])", true},  // a whole number written with a fraction part
      {R"([{"AccountActive":2e0}])", true},
      {R"([{"AccountActive":-1.0}])", false},
      {R"([{"AccountActive":-2}])", false},
      {R"([{"AccountActive":1e30}])", false},
      {R"([{"AccountActive":18446744073709551615}])", false},
      {R"([{"AccountActive":1}, 2])", false},
      {R"([{"Active":1}])", false},
      {"", false},
      {"not json", false},
      {"5", false},
  };
  for (const auto& [payload, active] : payloads) {
    service->scriptOnce(kAuthPath, envelope(200, payload));
    EXPECT_EQ(authenticate(), active) << payload;
  }
  // Every answer here has status 200, so none deletes the member.
  EXPECT_TRUE(enrolled());
  const auto messages = logMessages();
  // Exactly three of the failing payloads are logged as parse errors; the others fail without that
  // message.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Error in parsing Authentication Data"), 3);
}

// An absent id, an empty id and bytes that are not UTF-8 all count as no member, so no request is
// made.
TEST_F(AccountAuthenticationTest, WithoutAMemberNothingIsSent) {
  memberStore().remove(kMemberKey);
  EXPECT_FALSE(authenticate());
  memberStore().set("", kMemberKey);
  EXPECT_FALSE(authenticate());
  memberStore().set(Bytes{0xC3, 0x28}, kMemberKey);  // not UTF-8
  EXPECT_FALSE(authenticate());
  EXPECT_EQ(calls(), 0u);
}

// A true isDemoMode in user defaults alone changes nothing: both calls reach the service, and the
// setting is logged once, not per call.
TEST_F(AccountAuthenticationTest, TheDemoDefaultCountsOnlyWhenTheHostAllowsDemoMode) {
  service->addMember(kMember, false);
  platform::Services::current().userDefaults()->set("isDemoMode", true);
  EXPECT_FALSE(authenticate());  // the real call: the account is inactive
  EXPECT_FALSE(authenticate());
  EXPECT_EQ(calls(), 2u);
  const auto messages = logMessages();
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& line) { return line.find("isDemoMode") != std::string::npos; }),
            1);

  // Once the SDK allows demo mode, the call returns true without a request (calls stays 2) and
  // leaves the registration token as set.
  QuelloraSDK::shared().setDemoModeAllowed(true);
  EXPECT_TRUE(QuelloraSDK::shared().isDemoModeInEffect());
  AuthenticationResponse response;
  response.setRegistrationToken("kept");
  EXPECT_TRUE(response.authenticateAccount());
  EXPECT_EQ(response.registrationToken(), "kept");
  EXPECT_EQ(calls(), 2u);

  // A string "true" is not read as a boolean, so demo mode is no longer in effect.
  platform::Services::current().userDefaults()->set("isDemoMode", "true");  // not a boolean
  EXPECT_FALSE(QuelloraSDK::shared().isDemoModeInEffect());
}

}  // namespace
}  // namespace Quellora
