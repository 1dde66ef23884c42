/*
 * Tests registerOktaUser against the service's okta-registration endpoint. A full request
 * registers, and a request missing the email comes back listing the missing field. A reply that
 * fails to decode, a missing client identity and a bad endpoint all become a FAILURE response. The
 * last test checks that log lines mark personal fields only as present or nil and that the
 * exported log holds none of the values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "approval/OktaRegistrationManager.h"
#include "platform/keychain/KeychainStore.h"
#include "quellora/LogManager.h"
#include "tests/approval/ApprovalServiceFixture.h"

namespace Quellora {
namespace {

using testing::ScriptedAnswer;

const std::string kOktaPath = "okta-registration";
const std::string kMember = "MEMBER-0123456789";
const std::string kUser = "USER-ABCDEFGHIJ";
const std::string kEmail = "person@example.org";
const std::string kPhone = "+15550101234";

class OktaRegistrationTest : public testing::ApprovalServiceFixture {
 protected:
  // Only the email varies; the user, phone and member are fixed.
  static OktaRegistrationResponse registerUser(std::optional<std::string> email) {
    return OktaRegistrationManager::shared().registerOktaUser(kUser, std::move(email), kPhone, kMember);
  }
};

TEST_F(OktaRegistrationTest, TheServiceRegistersOrReportsWhatIsMissing) {
  const auto registered = registerUser(kEmail);
  EXPECT_TRUE(registered.isSuccessful());
  // The service builds the user id from the member id.
  EXPECT_EQ(registered.userId, "okta-" + kMember);

  const auto incomplete = registerUser(std::nullopt);
  EXPECT_FALSE(incomplete.isSuccessful());
  EXPECT_EQ(incomplete.missing, std::vector<std::string>{"userEmail"});
  EXPECT_EQ(incomplete.resultMessage(), "Missing required fields");
}

TEST_F(OktaRegistrationTest, FailuresBecomeAFailureReply) {
  // "missing" as a string rather than a list cannot be decoded and is reported with the "Network
  // error: " prefix.
  service->scriptOnce(kOktaPath, ScriptedAnswer::lambda(200, R"({"status":"SUCCESS","missing":"email"})"));
  const auto mistyped = registerUser(kEmail);
  EXPECT_EQ(mistyped.status, "FAILURE");
  EXPECT_TRUE(mistyped.error->starts_with("Network error: "));

  // Resetting the TLS session and swapping in an empty in-memory keychain leaves no client
  // identity to load.
  TLSSessionManager::shared().resetForTesting();
  platform::Services::current().setKeychain(platform::KeychainStore::inMemory());
  const auto noIdentity = registerUser(kEmail);
  EXPECT_EQ(noIdentity.status, "FAILURE");
  EXPECT_EQ(noIdentity.error, "Network error: Client certificate not found");  // said once
  // With no reply, every optional field of the response stays empty.
  EXPECT_FALSE(noIdentity.message || noIdentity.userId || noIdentity.missing);
  const auto messages = logMessages();
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "🔴 API Error: networkError(Error Domain=TLS Code=-1 \"Client certificate not found\")"),
            messages.end());

  // A bad URL fails before sending and carries its own message, without the network prefix.
  AppConstants::setApprovalResponseUrl("https://bad host");
  const auto noEndpoint = registerUser(kEmail);
  EXPECT_EQ(noEndpoint, (OktaRegistrationResponse{"FAILURE", std::nullopt, std::nullopt,
                                                  "Invalid endpoint configuration", std::nullopt, std::nullopt,
                                                  std::nullopt}));
  size_t sent = 0;
  // Each matching path adds 1, so this counts requests to the registration endpoint.
  for (const auto& request : service->receivedRequests()) sent += request.path == "/" + kOktaPath;
  EXPECT_EQ(sent, 1u);  // the mistyped reply's request only
}

TEST_F(OktaRegistrationTest, TheExportedLogHoldsNoPersonalDataOrFullIds) {
  registerUser(kEmail);
  registerUser(std::nullopt);
  const auto messages = logMessages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "🔵   - User Email: present"), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "🔵   - User Email: nil"), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "🔵   - Phone Number: present"), messages.end());
  const std::string exported = LogManager::shared().exportLogs();
  // Neither the raw values nor the derived user id appear in the export.
  for (const std::string& secret : {kEmail, kPhone, kMember, kUser, "okta-" + kMember}) {
    EXPECT_EQ(exported.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace Quellora
