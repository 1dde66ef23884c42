/*
 * Tests PinningValidator, which accepts a server trust only if its chain verifies for the host up
 * to one of the pinned certificates, checked at the platform clock's time. It also tests that
 * SecureSessionDelegate asks its validators in order and stops at the first that accepts. The
 * fixture puts a manual clock into the platform services so a test can move time past the
 * certificates' validity. It also provides two unrelated test PKIs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "platform/foundation/ManualClock.h"
#include "quellora/LogManager.h"
#include "service/PinningValidator.h"
#include "service/SecureSessionDelegate.h"
#include "testing/reference_service/TestPKI.h"
#include "testing/support/TestServices.h"

namespace Quellora {
namespace {

using testing::CertificateValidity;
using testing::TestPKI;

class PinningValidatorTest : public ::testing::Test {
 protected:
  PinningValidatorTest() {
    // clock is a member, so it already exists when the constructor body installs it.
    platform::Services::current().setClock(clock);
  }

  // Leaf, intermediate and root of the PKI, for localhost.
  std::vector<Bytes> serverChain(TestPKI::ServerOptions options = {}) const {
    return pki.issueServerCertificate(options).chain;
  }

  testing::TestServices services;
  std::shared_ptr<platform::ManualClock> clock =
      std::make_shared<platform::ManualClock>(std::chrono::system_clock::now());
  TestPKI pki;
  // A second PKI whose certificates share no path with pki.
  TestPKI otherPKI{"Unrelated"};
};

TEST_F(PinningValidatorTest, AcceptsAChainThatVerifiesUpToAnyPinnedCertificate) {
  const auto chain = serverChain();
  const struct {
    const char* pins;
    std::vector<Bytes> pinned;
  } rows[] = {
      {"root only", {pki.rootCertificate()}},
      {"intermediate only", {pki.intermediateCertificate()}},
      {"intermediate and root", {pki.intermediateCertificate(), pki.rootCertificate()}},
      {"an unrelated root, then this root", {otherPKI.rootCertificate(), pki.rootCertificate()}},
      {"the leaf itself", {chain.front()}},
  };
  // Any one matching pin is enough, including the leaf certificate itself.
  for (const auto& row : rows) {
    EXPECT_TRUE(PinningValidator(row.pinned).validateServerTrust({"localhost", chain})) << row.pins;
  }
  // Without the root in what the server sends, the pinned root still completes the path.
  TestPKI::ServerOptions withoutRoot;
  withoutRoot.includeRoot = false;
  // The server leaves out the root, and the pinned root still completes the path.
  EXPECT_TRUE(PinningValidator({pki.rootCertificate()}).validateServerTrust({"localhost", serverChain(withoutRoot)}));
  EXPECT_TRUE(PinningValidator({pki.rootCertificate()}).validateServerTrust({"127.0.0.1", chain}));
}

TEST_F(PinningValidatorTest, RefusesChainsThatDoNotVerifyUpToAPin) {
  const std::vector<Bytes> pins{pki.intermediateCertificate(), pki.rootCertificate()};
  const auto unrelated = otherPKI.issueServerCertificate().chain;
  TestPKI::ServerOptions otherName;
  otherName.dnsNames = {"service.example"};
  // Clearing the addresses too leaves only "service.example", so neither localhost nor an IP
  // matches.
  otherName.ipAddresses = {};
  TestPKI::ServerOptions expired;
  expired.validity = CertificateValidity::expired();

  const struct {
    const char* what;
    platform::ServerTrust trust;
  } rows[] = {
      {"an unpinned server", {"localhost", unrelated}},
      // A copy of each pin appended to an unrelated chain: byte-equal pins, no path to them.
      {"an appended-pin chain", {"localhost", {unrelated[0], pki.intermediateCertificate(), pki.rootCertificate()}}},
      {"pins alone, without a leaf of theirs", {"localhost", {pki.rootCertificate()}}},
      {"a wrong host name", {"localhost", serverChain(otherName)}},
      {"a host the certificate does not name", {"quellora.example", serverChain()}},
      {"an expired server certificate", {"localhost", serverChain(expired)}},
      {"no chain", {"localhost", {}}},
      {"a chain that does not parse", {"localhost", {Bytes{0x30, 0x03, 0x02, 0x01, 0x01}}}},
  };
  // Every row uses the same intermediate-and-root pins, so each refusal comes from the chain, host
  // or time.
  for (const auto& row : rows) {
    EXPECT_FALSE(PinningValidator(pins).validateServerTrust(row.trust)) << row.what;
  }
}

TEST_F(PinningValidatorTest, AMissingChainIsLoggedUnderTheValidatorsFileName) {
  // Clearing the log first ensures the entry found below came from this call.
  LogManager::resetForTesting();
  EXPECT_FALSE(PinningValidator({pki.rootCertificate()}).validateServerTrust({"localhost", {}}));
  services.drainMainQueue();
  const auto logs = LogManager::shared().logs();
  // The projection compares each entry's message with the text.
  const auto entry = std::ranges::find(logs, "Failed to get server certificate chain", &LogManager::LogEntry::message);
  ASSERT_NE(entry, logs.end());
  EXPECT_EQ(entry->type, LogType::error);
  EXPECT_EQ(entry->source, "quellora_sdk_ios/PinningValidator");
}

TEST_F(PinningValidatorTest, ChecksValidityAtThePlatformClocksTime) {
  const auto chain = serverChain();
  const PinningValidator validator({pki.rootCertificate()});
  // The same chain passes now, so the later refusal is due only to the clock.
  ASSERT_TRUE(validator.validateServerTrust({"localhost", chain}));
  clock->advance(std::chrono::hours(24 * 31));  // past the thirty days of the test certificates
  EXPECT_FALSE(validator.validateServerTrust({"localhost", chain}));
}

// Returns a fixed answer and counts its calls. asked is mutable because validateServerTrust is
// const.
class FixedValidator : public CertificateValidating {
 public:
  explicit FixedValidator(bool answer) : answer_(answer) {}
  bool validateServerTrust(const platform::ServerTrust&) const override {
    ++asked;
    return answer_;
  }
  const char* name() const override { return "FixedValidator"; }
  mutable int asked = 0;

 private:
  bool answer_;
};

TEST_F(PinningValidatorTest, DelegateAsksValidatorsInOrderUntilOneAccepts) {
  const platform::ServerTrust trust{"localhost", serverChain()};
  // With no validators at all, the trust is refused.
  EXPECT_FALSE(SecureSessionDelegate({}, std::nullopt).handleServerTrust(trust));

  auto refusing = std::make_shared<FixedValidator>(false);
  auto accepting = std::make_shared<FixedValidator>(true);
  auto unasked = std::make_shared<FixedValidator>(true);
  // refusing is asked first, then accepting. accepting returns true, so unasked is never called.
  EXPECT_TRUE(SecureSessionDelegate({refusing, accepting, unasked}, std::nullopt).handleServerTrust(trust));
  EXPECT_EQ(refusing->asked, 1);
  EXPECT_EQ(accepting->asked, 1);
  EXPECT_EQ(unasked->asked, 0);

  // A lone refusing validator gives refusal.
  EXPECT_FALSE(SecureSessionDelegate({refusing}, std::nullopt).handleServerTrust(trust));
}

}  // namespace
}  // namespace Quellora
