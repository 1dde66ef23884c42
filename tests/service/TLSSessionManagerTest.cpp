/*
 * Checks how TLSSessionManager splits PEM text into certificates, caches one HTTP session per
 * combination of client certificate and pinning, and loads the client identity of the current
 * environment from the keychain. Results are read both from return values and from the exact log
 * lines the manager writes, which logged searches for. The fixture's test PKI supplies the
 * certificates, and configure reconfigures the shared SDK with placeholder URLs, so that among
 * these tests only the environment changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "platform/keychain/KeychainStore.h"
#include "platform/net/HTTPError.h"
#include "platform/net/HTTPSession.h"
#include "quellora/QuelloraSDK.h"
#include "service/CertificateKeychainItems.h"
#include "service/KeychainHelper.h"
#include "service/TLSSessionManager.h"
#include "testing/reference_service/TestCredential.h"
#include "tests/service/PinnedServiceFixture.h"

namespace Quellora {
namespace {

using testing::TestCredential;

class TLSSessionManagerTest : public testing::PinnedServiceFixture {
 protected:
  // Matches whole log messages exactly, so a change of wording or emoji in a log line fails the
  // test.
  bool logged(const std::string& message) {
    const auto messages = logMessages();
    return std::ranges::find(messages, message) != messages.end();
  }

  void configure(Environment environment) {
    QuelloraSDK::shared().configure(environment, "https://mobile.#env#.#domain#", "quellora.test",
                                    "https://registration.#env#.#domain#", "quellora.test", 1, 2, false);
  }

  // A reference to the shared manager, so every test here works on the same instance the SDK
  // itself uses.
  TLSSessionManager& manager = TLSSessionManager::shared();
};

TEST_F(TLSSessionManagerTest, SplitsPEMIntoCertificatesInFileOrder) {
  const Bytes& root = pki.rootCertificate();
  const Bytes& intermediate = pki.intermediateCertificate();
  std::string crlf = TestCredential::certificatePEM(root);
  // Inserts a carriage return before each line feed. After the insert at position at, the CR sits
  // at at and the LF at at + 1, so the next search starts at at + 2 to avoid finding the same LF
  // again.
  for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");
  // The damaged block holds characters that are not base64; the other block is valid base64 that
  // does not parse as a certificate. These give the two different skip reasons logged below.
  const std::string damaged = "-----BEGIN CERTIFICATE-----\nMIIB*not base64*\n-----END CERTIFICATE-----\n";
  const std::string notACertificate = "-----BEGIN CERTIFICATE-----\nAAECAw==\n-----END CERTIFICATE-----\n";

  const struct {
    const char* what;
    std::string pem;
    std::vector<Bytes> expected;
  } rows[] = {
      {"two blocks", TestCredential::certificatePEM(intermediate) + TestCredential::certificatePEM(root),
       {intermediate, root}},
      {"text before the first block", "Issuer: test\nMIIB\n" + TestCredential::certificatePEM(root), {root}},
      {"CR LF line ends", crlf, {root}},
      {"a damaged block between good ones",
       TestCredential::certificatePEM(root) + damaged + TestCredential::certificatePEM(intermediate),
       {root, intermediate}},
      {"a block that is no certificate", notACertificate + TestCredential::certificatePEM(root), {root}},
      {"no block", "just text\n", {}},
      {"an unterminated block", "-----BEGIN CERTIFICATE-----\nAAEC\n", {}},
  };
  // Certificates come back in file order, text outside blocks is ignored, CR LF line ends are
  // accepted, and a bad block is skipped without losing its neighbours; no block, or a block
  // without an end line, gives an empty list.
  for (const auto& row : rows) {
    EXPECT_EQ(TLSSessionManager::convertPEMToCertificates(row.pem), row.expected) << row.what;
  }
  // Each skip reason must have been logged at least once while the rows above ran.
  EXPECT_TRUE(logged("Failed to decode base64 data"));
  EXPECT_TRUE(logged("Failed to create certificate from data"));
}

// The chain file the kit ships is a placeholder: it pins nothing, so pinned calls stay refused until a
// deployment puts its service's certificates there.
TEST_F(TLSSessionManagerTest, TheShippedChainFilePinsNothing) {
  // The source path comes from the environment, so outside ctest the test fails with a message
  // instead of reading a wrong path.
  const char* source = std::getenv("QUELLORA_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest, which sets QUELLORA_SOURCE_DIR";
  std::ifstream file(std::filesystem::path(source) / "resources" / "api-cert-chain.pem", std::ios::binary);
  ASSERT_TRUE(file) << "the kit's resources hold no api-cert-chain.pem";
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // An empty result means no certificates to pin against, which is what keeps pinned calls
  // refused.
  EXPECT_TRUE(TLSSessionManager::convertPEMToCertificates(text).empty());
}

TEST_F(TLSSessionManagerTest, CachesOneSessionPerKindUntilDropped) {
  storeClientIdentity();
  const auto mutual = manager.getSession(true);
  const auto plain = manager.getSession(false);
  // With an identity stored, the mutual and plain sessions are different objects, and asking again
  // returns the cached one of each kind.
  EXPECT_NE(mutual, plain);
  EXPECT_EQ(manager.getSession(true), mutual);
  EXPECT_EQ(manager.getSession(false), plain);
  EXPECT_TRUE(mutual->configuration().clientIdentity.has_value());
  // Only the mutual session carries the client identity; the plain one still gets a serverTrust
  // callback.
  EXPECT_FALSE(plain->configuration().clientIdentity.has_value());
  EXPECT_TRUE(plain->configuration().serverTrust);

  // invalidateTLSSession drops only the cached mutual session: the next mutual request builds a
  // new one while the plain session stays cached. The dropped session object is not itself
  // invalidated.
  manager.invalidateTLSSession();
  const auto rebuilt = manager.getSession(true);
  EXPECT_NE(rebuilt, mutual);
  EXPECT_EQ(manager.getSession(false), plain);
  EXPECT_FALSE(mutual->isInvalidated());

  // clearAndReloadIdentity drops both cached sessions, so both kinds are rebuilt afterwards.
  EXPECT_TRUE(manager.clearAndReloadIdentity());
  EXPECT_NE(manager.getSession(true), rebuilt);
  EXPECT_NE(manager.getSession(false), plain);
}

// A session cached for one pinning choice is never handed out for the other:
// asking for pinning always gets the pinned session, and the reverse.
TEST_F(TLSSessionManagerTest, TheCacheKeepsThePinningTheCallerAskedFor) {
  storeClientIdentity();
  // The service presents a server certificate from the test PKI and accepts client certificates
  // issued under its root.
  startService({pki.issueServerCertificate(), {pki.rootCertificate()}});
  service->script("echo", testing::ScriptedAnswer::json(200, "{}"));
  for (bool requiresTLS : {false, true}) {
    SCOPED_TRACE(requiresTLS ? "mutual TLS" : "plain");
    // A session without client certificate goes to the host that asks for none.
    const platform::HTTPRequest request{
        "GET", requiresTLS ? service->url("echo") : service->registrationURL("echo"), {}, {}, {}};
    const auto unpinned = manager.getSession(requiresTLS, false);
    const auto pinned = manager.getSession(requiresTLS, true);
    EXPECT_NE(pinned, unpinned);
    EXPECT_EQ(manager.getSession(requiresTLS, false), unpinned);
    EXPECT_EQ(manager.getSession(requiresTLS, true), pinned);
    EXPECT_EQ(pinned->send(request).status, 200);
    try {
      // The unpinned session must refuse this server with serverTrustRefused, so only the pinned
      // session trusts the test PKI.
      unpinned->send(request);
      ADD_FAILURE() << "a session without pins trusted the server";
    } catch (const platform::HTTPError& error) {
      EXPECT_EQ(error.kind(), platform::HTTPError::Kind::serverTrustRefused);
    }
  }
  const auto mutualUnpinned = manager.getSession(true, false);
  const auto plainUnpinned = manager.getSession(false, false);
  // Invalidation drops the unpinned mutual session too, while the unpinned plain session stays
  // cached.
  manager.invalidateTLSSession();
  EXPECT_NE(manager.getSession(true, false), mutualUnpinned);
  EXPECT_EQ(manager.getSession(false, false), plainUnpinned);
}

TEST_F(TLSSessionManagerTest, APlainSessionNeitherLoadsNorPresentsTheIdentity) {
  storeClientIdentity();
  // Building a plain session neither loads the stored identity nor writes the mutual-TLS loading
  // line.
  manager.getSession(false);
  EXPECT_FALSE(manager.hasCertificate());
  EXPECT_FALSE(logged("🔐 LOADING CLIENT IDENTITY FOR mTLS"));
}

TEST_F(TLSSessionManagerTest, LoadsTheIdentityOfTheCurrentEnvironment) {
  // With nothing stored, loading fails and the log names the sandbox certificate key it looked up.
  EXPECT_FALSE(manager.loadClientIdentity());
  EXPECT_TRUE(logged("🔐 ❌ Failed to load certificate from keychain with key: client-cert-sandbox"));
  // A mutual session is still built without an identity, and a warning naming the environment is
  // logged.
  const auto withoutIdentity = manager.getSession(true);
  EXPECT_FALSE(withoutIdentity->configuration().clientIdentity.has_value());
  EXPECT_TRUE(logged("Warning: TLS required but no client identity available for environment: Sandbox"));

  storeClientIdentity();
  EXPECT_TRUE(manager.loadClientIdentity());
  EXPECT_TRUE(manager.hasCertificate());
  EXPECT_TRUE(logged("🔐 mTLS READY - Client certificate loaded"));

  // A capitalised case reads the items of its lower-case case.
  configure(Environment::Sandbox);
  EXPECT_EQ(manager.currentEnvironment(), Environment::sandbox);
  EXPECT_TRUE(manager.hasCertificate());
}

TEST_F(TLSSessionManagerTest, AnIdentityOfAnotherEnvironmentIsReloadedOnTheNextMutualSession) {
  configure(Environment::staging);
  storeClientIdentity(Environment::staging);
  EXPECT_TRUE(manager.clearAndReloadIdentity());
  // This mutual session is built while the staging identity is loaded.
  const auto stagingSession = manager.getSession(true);

  configure(Environment::sandbox);
  // After switching to sandbox, hasCertificate is false because the loaded identity belongs to
  // staging, even though it is still held.
  EXPECT_FALSE(manager.hasCertificate());
  EXPECT_TRUE(logged("Certificate loaded but for wrong environment (loaded: Staging, current: Sandbox)"));
  // The staging session stays cached; the wrong-environment identity is only replaced when a new
  // mutual session has to be built.
  EXPECT_EQ(manager.getSession(true), stagingSession);  // a cached session is kept

  manager.invalidateTLSSession();
  // Rebuilding after invalidation triggers the reload for sandbox, which finds nothing stored, so
  // the new session has no identity.
  const auto sandboxSession = manager.getSession(true);
  EXPECT_TRUE(logged("Certificate loaded for wrong environment (Staging), reloading for Sandbox..."));
  EXPECT_FALSE(sandboxSession->configuration().clientIdentity.has_value());  // sandbox has none stored
  EXPECT_FALSE(manager.hasCertificate());
}

TEST_F(TLSSessionManagerTest, AFailedLoadKeepsTheIdentityLoadedBefore) {
  storeClientIdentity();
  ASSERT_TRUE(manager.loadClientIdentity());
  // Removes only the private key from the keychain and leaves the certificate in place.
  const auto items = CertificateKeychainItems::forEnvironment(Environment::sandbox);
  platform::KeychainQuery key;
  key.itemClass = platform::KeychainItemClass::key;
  key.match.applicationTag = Bytes(items.privateKeyTag.begin(), items.privateKeyTag.end());
  ASSERT_EQ(platform::Services::current().keychain()->remove(key), platform::KeychainStatus::success);

  // The load fails on the missing key, but the identity loaded before stays in use, and mutual
  // sessions still carry it.
  EXPECT_FALSE(manager.loadClientIdentity());
  EXPECT_TRUE(logged("🔐 ❌ Failed to load private key from keychain: -25300 (errSecItemNotFound = -25300)"));
  EXPECT_TRUE(manager.hasCertificate());
  EXPECT_TRUE(manager.getSession(true)->configuration().clientIdentity.has_value());
}

TEST_F(TLSSessionManagerTest, CertificateBytesThatAreNoCertificateLoadNothing) {
  storeClientIdentity();
  const auto items = CertificateKeychainItems::forEnvironment(Environment::sandbox);
  // Replaces the stored certificate with two bytes that do not parse as a certificate, while the
  // private key stays stored.
  KeychainHelper(std::string(KeychainHelper::legacyService)).set(Bytes{0x30, 0x00}, items.certificateAccount);
  EXPECT_FALSE(manager.loadClientIdentity());
  EXPECT_TRUE(logged("Failed to create certificate"));
  EXPECT_FALSE(manager.hasCertificate());
}

}  // namespace
}  // namespace Quellora
