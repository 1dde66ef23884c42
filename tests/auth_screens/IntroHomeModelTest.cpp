/*
 * Tests the home screen's logic: how a verification result is kept, when authentication becomes
 * possible, and what an authentication outcome prints. The full name goes to user defaults under
 * "accountFullName". The member id goes to the keychain under a key built from the
 * "appEnvironment" value, and that value also picks the environment handed to the authentication
 * flow. Each test gets its own TestServices and an in-memory keychain, and console output is
 * captured so the exact messages can be compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/keychain/KeychainStore.h"
#include "screens/auth/IntroHomeModel.h"
#include "service/KeychainHelper.h"
#include "testing/support/TestServices.h"

namespace Quellora {
namespace {

using Result = QuelloraAuthenticationView::AuthenticationResult;

// Builds a successful result with no error message; the optionals let a test pass nullopt to model
// a result lacking an account number or name.
VerificationResult verified(std::optional<std::string> accountNumber, std::optional<std::string> fullName) {
  VerificationResult result;
  result.isSuccessful = true;
  result.accountNumber = std::move(accountNumber);
  result.fullName = std::move(fullName);
  return result;
}

class IntroHomeModelTest : public ::testing::Test {
 protected:
  // This runs after `services` is constructed, because members are built before the constructor
  // body, so every test reads and writes a fresh in-memory keychain.
  IntroHomeModelTest() { platform::Services::current().setKeychain(platform::KeychainStore::inMemory()); }

  // The same defaults store the model reads, so values set here steer the next
  // `IntroHomeModel::current()`.
  static platform::UserDefaults& defaults() { return *platform::Services::current().userDefaults(); }
  // The console lines `work` prints.
  template <class F>
  static std::string printed(F&& work) {
    ::testing::internal::CaptureStdout();
    work();
    // Returns whatever `work` printed between starting and ending the capture, or an empty string
    // when it printed nothing.
    return ::testing::internal::GetCapturedStdout();
  }

  testing::TestServices services;
};

TEST_F(IntroHomeModelTest, AVerificationKeepsNameAndMemberIdPerEnvironment) {
  const IntroHomeModel home = IntroHomeModel::current();
  EXPECT_EQ(home.memberIdKey(), "verification-stage");
  // Before any verification neither a member id nor a name is stored, so authentication stays off.
  EXPECT_FALSE(home.canAuthenticate());
  std::string message;
  const std::string lines =
      printed([&] { message = home.verificationCompleted(verified("M-123456789", "Ada Lovelace")); });
  EXPECT_EQ(message, "Verification successful! Account: M-123456789");
  EXPECT_EQ(lines,
            "✅ IntroHomeView: Saved member ID to keychain with key: "
            "verification-stage\n");
  EXPECT_EQ(defaults().string("accountFullName"), "Ada Lovelace");
  // The round trip's store reads what the home screen wrote.
  EXPECT_EQ(KeychainHelper(std::string(KeychainHelper::legacyService)).getString("verification-stage"), "M-123456789");
  EXPECT_EQ(home.memberId(), "M-123456789");
  EXPECT_TRUE(home.canAuthenticate());
  EXPECT_EQ(home.authenticationConfiguration().accountNumber, "M-123456789");
  EXPECT_EQ(home.authenticationConfiguration().environment, QuelloraVerificationView::QuelloraEnvironment::staging);

  defaults().set("appEnvironment",
                 "qa-env");  // another environment: another key, no member id there
  // A model built after the change rereads the environment, so its key becomes
  // "verification-qa-env", where nothing is stored, and the configuration falls back to "UNKNOWN".
  const IntroHomeModel qa = IntroHomeModel::current();
  EXPECT_EQ(qa.memberIdKey(), "verification-qa-env");
  EXPECT_FALSE(qa.canAuthenticate());
  EXPECT_EQ(qa.authenticationConfiguration().accountNumber, "UNKNOWN");
  EXPECT_EQ(qa.authenticationConfiguration().environment, QuelloraVerificationView::QuelloraEnvironment::qa);
}

// A capitalised "Staging", an unknown "prod-x" and a non-string 3 all read as Staging, while
// lowercase "prod" gives Production.
TEST_F(IntroHomeModelTest, AnUnknownOrMistypedEnvironmentReadsAsStaging) {
  for (const nlohmann::json& stored : {nlohmann::json("Staging"), nlohmann::json("prod-x"), nlohmann::json(3)}) {
    defaults().set("appEnvironment", stored);
    EXPECT_EQ(IntroHomeModel::current().environment, Environment::Staging) << stored;
  }
  defaults().set("appEnvironment", "prod");
  EXPECT_EQ(IntroHomeModel::current().environment, Environment::Production);
}

TEST_F(IntroHomeModelTest, AFailingKeychainIsReportedOnWriteAndReadsAsNoMemberId) {
  // Replaces the keychain with a file store under the test home; the assertions show its write
  // fails and its read yields no id.
  platform::Services::current().setKeychain(platform::KeychainStore::open(services.home() / "keys", Bytes(3)));
  const IntroHomeModel home = IntroHomeModel::current();
  std::string message;
  const std::string lines = printed([&] { message = home.verificationCompleted(verified("M-1", "Ada")); });
  // `rfind(..., 0) == 0` checks that the output starts with the failure line, whatever detail
  // follows it.
  EXPECT_EQ(lines.rfind("❌ IntroHomeView: Failed to save member ID to keychain "
                        "with key: verification-stage",
                        0),
            0u)
      << lines;
  EXPECT_EQ(lines.find("Saved member ID"), std::string::npos);
  // The user still sees success: a keychain failure changes only the console line.
  EXPECT_EQ(message, "Verification successful! Account: M-1");
  EXPECT_EQ(home.memberId(), std::nullopt);
  EXPECT_FALSE(home.canAuthenticate());
}

TEST_F(IntroHomeModelTest, ResultsWithoutNumberOrNameAndFailuresKeepWhatTheySay) {
  const IntroHomeModel home = IntroHomeModel::current();
  // Stores "M-9" first, so the later steps can show it is left alone.
  EXPECT_TRUE(printed([&] { home.verificationCompleted(verified("M-9", "Ada")); }).size() > 0);

  std::string message;
  // With no number and no name nothing is printed, the message shows "N/A", the stored name is
  // removed and the keychain entry stays.
  EXPECT_EQ(printed([&] { message = home.verificationCompleted(verified(std::nullopt, std::nullopt)); }), "");
  EXPECT_EQ(message, "Verification successful! Account: N/A");
  EXPECT_FALSE(defaults().object("accountFullName").has_value());  // removed
  EXPECT_EQ(home.memberId(), "M-9");                               // untouched

  defaults().set("accountFullName", "");
  // Authentication needs a stored name, even an empty one, plus the member id.
  EXPECT_TRUE(home.canAuthenticate());  // an empty name counts as stored
  VerificationResult failed;
  failed.accountNumber = "M-other";
  failed.fullName = "Other";
  // A failed result without an error message reads "Verification failed"; with one, that text is
  // returned as is; neither case touches the stored name or id.
  EXPECT_EQ(home.verificationCompleted(failed), "Verification failed");
  failed.errorMessage = "Document expired";
  EXPECT_EQ(home.verificationCompleted(failed), "Document expired");
  EXPECT_EQ(defaults().string("accountFullName"), "");
  EXPECT_EQ(home.memberId(), "M-9");
}

TEST_F(IntroHomeModelTest, AuthenticationOutcomesPrintTheAccountNumberShortened) {
  Result success{true, "Welcome back", Result::AccountInfo{"M-123456789", "Ada", true}, std::nullopt, {}};
  const std::string lines = printed([&] { IntroHomeModel::authenticationCompleted(success); });
  // The account number is cut to its first four characters plus an ellipsis, so "M-123456789"
  // prints as "M-12…" and never in full.
  EXPECT_EQ(lines, "✅ Authentication successful: Welcome back\n   Account: M-12…\n");
  EXPECT_EQ(lines.find("M-123456789"), std::string::npos);

  // Without account info the indented account line is left out.
  success.accountInfo.reset();
  EXPECT_EQ(printed([&] { IntroHomeModel::authenticationCompleted(success); }),
            "✅ Authentication successful: Welcome back\n");
  Result failure{false, "Account inactive", std::nullopt, std::nullopt, {}};
  EXPECT_EQ(printed([&] { IntroHomeModel::authenticationCompleted(failure); }),
            "❌ Authentication failed: Account inactive\n");
  // On failure the error message is printed in place of the message.
  failure.errorMessage = "Network error";
  EXPECT_EQ(printed([&] { IntroHomeModel::authenticationCompleted(failure); }),
            "❌ Authentication failed: Network error\n");
}

}  // namespace
}  // namespace Quellora
