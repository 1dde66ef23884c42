/*
 * Implements the service-test fixture. The constructor installs a manual clock and an in-memory
 * keychain into the current platform services. It writes a kit bundle folder, resets the SDK, log
 * and TLS-session singletons, and pins the test PKI's intermediate and root. Tests then call
 * startService, which points the AppConstants URLs at the reference service, and may re-pin,
 * remove the pins or store a client identity. The destructor resets the session manager before
 * stopping the service.
 */
#include "tests/service/PinnedServiceFixture.h"

#include <chrono>
#include <fstream>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ManualClock.h"
#include "platform/keychain/KeychainStore.h"
#include "quellora/AppConstants.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"
#include "service/CertificateKeychainItems.h"
#include "service/DER.h"
#include "service/KeychainHelper.h"
#include "service/TLSSessionManager.h"
#include "service/X509NameOID.h"
#include "testing/reference_service/TestCredential.h"
#include "tests/service/ServiceTestSupport.h"

namespace Quellora::testing {

// kitFolder is declared after services, so services.home() is ready when kitFolder is initialised.
PinnedServiceFixture::PinnedServiceFixture() : kitFolder(services.home() / "kit") {
  auto& current = platform::Services::current();
  current.setClock(std::make_shared<platform::ManualClock>(std::chrono::system_clock::now()));
  current.setKeychain(platform::KeychainStore::inMemory());
  std::filesystem::create_directories(kitFolder);
  // The kit's bundle, as its Info.json says, holding only the pinned chain.
  std::ofstream(kitFolder / "Info.json") << R"({"CFBundleIdentifier": "com.quellora.sdk"})";
  current.setKitBundle(std::make_shared<const platform::Bundle>(kitFolder));
  // The singletons are reset so that state from an earlier test does not carry into this one.
  QuelloraSDK::resetForTesting();
  LogManager::resetForTesting();
  // At debug level the debug entries are also recorded and show up in logMessages.
  LogManager::setLogLevel(LogLevel::debug);
  TLSSessionManager::shared().resetForTesting();
  pin({pki.intermediateCertificate(), pki.rootCertificate()});
}

PinnedServiceFixture::~PinnedServiceFixture() {
  TLSSessionManager::shared().resetForTesting();  // closes the kept-alive connections first
  // service is null when a test never started one.
  if (service) service->stop();
}

void PinnedServiceFixture::pin(const std::vector<Bytes>& certificates) const {
  // trunc replaces any earlier pins. An empty list leaves an empty file, whereas removePins
  // deletes the file.
  std::ofstream file(kitFolder / "api-cert-chain.pem", std::ios::binary | std::ios::trunc);
  for (const Bytes& certificate : certificates) file << TestCredential::certificatePEM(certificate);
}

void PinnedServiceFixture::removePins() const { std::filesystem::remove(kitFolder / "api-cert-chain.pem"); }

void PinnedServiceFixture::storeClientIdentity(Environment environment, const TestPKI* issuer) const {
  const RSAKey& key = sharedTestKey();
  const RSAKey publicKey = key.publicKey().value();
  const Bytes certificate =
      (issuer ? *issuer : pki).signCertificateRequest(DER::generateCSR({{std::string(X509NameOID::commonName), "device"}}, publicKey, key));
  const auto items = CertificateKeychainItems::forEnvironment(environment);
  // The certificate is also written into the legacy service under the environment's certificate
  // account.
  KeychainHelper(std::string(KeychainHelper::legacyService)).set(certificate, items.certificateAccount);
  // Any value both items share pairs them; the public key's bytes serve.
  const Bytes keyHash = publicKey.externalRepresentation().value();
  const Bytes label(items.label.begin(), items.label.end());
  auto keychain = platform::Services::current().keychain();
  platform::KeychainItem privateKey{platform::KeychainItemClass::key, {}, key.externalRepresentation().value()};
  privateKey.attributes.label = label;
  privateKey.attributes.accessibility = platform::KeychainAccessibility::afterFirstUnlock;
  privateKey.attributes.applicationTag = Bytes(items.privateKeyTag.begin(), items.privateKeyTag.end());
  privateKey.attributes.applicationLabel = keyHash;
  privateKey.attributes.keyType = platform::KeychainKeyType::rsa;
  privateKey.attributes.keyClass = platform::KeychainKeyClass::privateKey;
  privateKey.attributes.keySizeInBits = 2048;
  // ASSERT returns from this void function on failure, so no certificate item is added without its
  // key.
  ASSERT_EQ(keychain->add(privateKey), platform::KeychainStatus::success);
  platform::KeychainItem certificateItem{platform::KeychainItemClass::certificate, {}, certificate};
  certificateItem.attributes.label = label;
  certificateItem.attributes.publicKeyHash = keyHash;
  ASSERT_EQ(keychain->add(certificateItem), platform::KeychainStatus::success);
}

void PinnedServiceFixture::startService(ReferenceService::Configuration configuration) {
  service = std::make_unique<ReferenceService>(std::move(configuration));
  service->start();
  // Enrolment and face-mesh calls go to the reference service, never out.
  AppConstants::setLoadCertificateUrl(service->registrationBaseURL());
  AppConstants::setApprovalRequestUrl(service->baseURL());
}

platform::URL PinnedServiceFixture::url(const std::string& path) const {
  return platform::URL::parse(service->url(path)).value();
}

platform::URL PinnedServiceFixture::registrationURL(const std::string& path) const {
  return platform::URL::parse(service->registrationURL(path)).value();
}

std::vector<std::string> PinnedServiceFixture::logMessages() {
  // Entries posted to the main queue are added to the log only after it is drained.
  services.drainMainQueue();
  std::vector<std::string> messages;
  for (const auto& entry : LogManager::shared().logs()) messages.push_back(entry.message);
  return messages;
}

}  // namespace Quellora::testing
