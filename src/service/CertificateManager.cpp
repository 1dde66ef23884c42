/*
 * Enrols the device for a client certificate and keeps the certificate and its RSA key in the
 * keychain, one set per environment. Each public enrolment call goes through runOnce. runOnce
 * either leads a Run registered in a process-wide map keyed by environment, or waits on the one
 * already going. The leader runs checkAndGenerate, which skips enrolment when the certificate
 * bytes and the key are both present. Otherwise enrol builds a CSR, sends it to the service and
 * passes the reply to storeSignedCertificate, which checks the certificate before writeItems
 * stores the bytes, a certificate item and a key item, and removes them again if any write fails.
 */
#include "service/CertificateManager.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/keychain/KeychainStore.h"
#include "quellora/AppConstants.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"
#include "sdk/Utilities.h"
#include "service/APIManager.h"
#include "sdk/Base64.h"
#include "service/ASN1Error.h"
#include "service/CertError.h"
#include "service/CertificateKeychainItems.h"
#include "service/DER.h"
#include "service/IssuedCertificate.h"
#include "service/LoadCertificateRequest.h"
#include "service/LoadCertificateResponse.h"
#include "service/LogRedaction.h"
#include "service/X509NameOID.h"

namespace Quellora {

namespace {
// Log source for the step-by-step enrolment messages; kFileSource tags the storage messages.
constexpr std::string_view kSource = "CertificateManager";
constexpr std::string_view kFileSource = "quellora_sdk_ios/CertificateManager";
// Bit size of the generated RSA key; also written as the key item's keySizeInBits so the stored
// attribute matches the key.
constexpr int kKeySize = 2048;
const std::string kSeparator = "🔐 ========================================";

// Raw bytes of the text with no terminator; keychain labels and tags are matched as these bytes.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Dereferences the current platform services' keychain without a check, so a keychain must be set
// before any keychain call here.
platform::KeychainStore& store() { return *platform::Services::current().keychain(); }

// Deletes every certificate-class item with this label; callers here ignore the returned status,
// so a missing item is not an error.
platform::KeychainStatus removeCertificateItems(const std::string& label) {
  platform::KeychainQuery query;
  query.itemClass = platform::KeychainItemClass::certificate;
  query.match.label = bytesOf(label);
  return store().remove(query);
}

// Deletes all key-class items with this application tag; only the legacy-tag removal in writeItems
// looks at the status, and only to log it.
platform::KeychainStatus removeKeys(std::string_view tag) {
  platform::KeychainQuery query;
  query.itemClass = platform::KeychainItemClass::key;
  query.match.applicationTag = bytesOf(tag);
  return store().remove(query);
}

// Numeric form of a keychain status for log lines.
std::string status(platform::KeychainStatus value) { return std::to_string(platform::rawValue(value)); }

// One enrolment in progress; callers that come while it runs wait for its outcome.
struct Run {
  explicit Run(bool renewal) : renews(renewal) {}
  // The leader's mode; a waiting renewal reads it to decide whether this outcome also serves it.
  const bool renews;
  std::mutex mutex;
  std::condition_variable ended;
  // Set under mutex by finish; await's predicate reads it, so a spurious wake-up just waits again.
  bool done = false;
  // Null on success; otherwise the leader's exception, rethrown in every waiter.
  std::exception_ptr failure;

  // Records the outcome under the lock before notifying, so a waiter that checks done after the
  // notify still sees it.
  void finish(std::exception_ptr outcome) {
    {
      std::lock_guard lock(mutex);
      done = true;
      failure = std::move(outcome);
    }
    ended.notify_all();
  }

  // Blocks until finish has run, then throws the leader's exception if there was one; returns
  // normally on success.
  void await() {
    std::unique_lock lock(mutex);
    ended.wait(lock, [this] { return done; });
    if (failure) std::rethrow_exception(failure);
  }
};

// The runs in progress, by naming environment, for the whole process.
struct Runs {
  std::mutex mutex;
  // At most one entry per environment; an entry lives from joinOrLead creating it until lead
  // erases it.
  std::map<Environment, std::shared_ptr<Run>> byEnvironment;
};

// Never destroyed: an enrolment task may still run while the process exits.
Runs& runs() {
  static Runs& all = *new Runs;
  return all;
}

// The run going for the environment, or a new one that the caller leads (true).
std::pair<std::shared_ptr<Run>, bool> joinOrLead(Environment environment, bool renew) {
  Runs& all = runs();
  std::lock_guard lock(all.mutex);
  // operator[] inserts an empty pointer for an unseen environment, so an empty slot means no run
  // is going.
  auto& slot = all.byEnvironment[environment];
  if (slot) return {slot, false};
  slot = std::make_shared<Run>(renew);
  return {slot, true};
}

// Does the work of the run the caller leads and hands its outcome to the callers waiting for it.
void lead(Environment environment, Run& run, const std::function<void()>& work) {
  std::exception_ptr failure;
  // Catches everything so the slot is erased and waiters are woken even when the work throws;
  // otherwise waiters would block forever and later callers would join a dead run.
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
  Runs& all = runs();
  {
    std::lock_guard lock(all.mutex);
    // Erased before finish, so a renewal woken by finish that loops back to joinOrLead starts a
    // new run rather than rejoining this finished one.
    all.byEnvironment.erase(environment);
  }
  run.finish(failure);
  // The leader receives the same exception its waiters do.
  if (failure) std::rethrow_exception(failure);
}
}  // namespace

CertificateManager& CertificateManager::shared() {
  static auto* manager = new CertificateManager();  // lives to the end of the process: enrolment may outlast main
  return *manager;
}

// This helper holds only the certificate bytes, under the legacy service name; certificate and key
// items go through the platform store directly.
CertificateManager::CertificateManager() : keychain_(std::string(KeychainHelper::legacyService)) {}

Environment CertificateManager::currentEnvironment() { return QuelloraSDK::shared().environment(); }

void CertificateManager::log(const std::string& text) { platform::print("[CertificateManager] " + text); }

void CertificateManager::checkAndGenerateCertificate() { runOnce(false); }

void CertificateManager::renewCertificate() { runOnce(true); }

// Items are resolved once, so the whole call keeps to the environment that was current when it
// started.
void CertificateManager::runOnce(bool renew) const {
  const auto items = CertificateKeychainItems::forEnvironment(currentEnvironment());
  for (;;) {
    // Example: two checks for one environment; the first leads, the second waits and returns when
    // the first ends. A renewal arriving during a check waits, then loops to lead its own run.
    auto [run, leads] = joinOrLead(items.environment, renew);
    if (leads) {
      // The lambda captures items by reference, which outlives the call; lead rethrows a failure,
      // so the error leaves runOnce to the caller.
      lead(items.environment, *run, [&] { checkAndGenerate(items, renew); });
      return;
    }
    logInfo("🔐 Enrolment already running for " + std::string(displayName(items.environment)) + " - waiting for it",
            kSource);
    // Throws if the leader failed, so each waiter gets the leader's error.
    run->await();
    // A check is served by any run; a renewal only by another renewal, since a check may have kept
    // the old certificate.
    if (run->renews || !renew) return;
    // a check found or made a certificate; a renewal still wants a new one
  }
}

void CertificateManager::checkAndGenerate(const CertificateKeychainItems& items, bool renew) const {
  const std::string name(displayName(currentEnvironment()));
  logInfo(kSeparator, kSource);
  logInfo("🔐 CHECK AND GENERATE CERTIFICATE", kSource);
  logInfo("🔐 Environment: " + name + " (rawValue: " + std::string(rawValue(items.environment)) + ")", kSource);
  logInfo("🔐 Certificate Key: " + items.certificateAccount, kSource);
  logInfo(kSeparator, kSource);
  // A renewal skips the presence test; enrol overwrites items only after the new certificate
  // passes storeSignedCertificate's checks.
  if (renew) {
    logInfo("🔐 Renewing the certificate for " + name + " - the stored one stays until a new one is stored", kSource);
    enrol(items);
    return;
  }
  std::optional<Bytes> certificate;
  try {
    certificate = keychain_.getData(items.certificateAccount);
  } catch (const KeychainHelper::KeychainError&) {
    // A keychain error while reading counts as no certificate, so enrolment goes ahead instead of
    // failing.
    certificate.reset();
  }
  // hasPrivateKey looks up the tag of the environment current at this moment, not items.
  const bool keyPresent = hasPrivateKey();
  // Enrolment is skipped only when both are present; a certificate without its key is regenerated.
  if (certificate && keyPresent) {
    logInfo("🔐 ✅ Existing certificate found for " + name + " (size: " + std::to_string(certificate->size()) +
                " bytes)",
            kSource);
    logInfo("🔐 ✅ Private key present for environment", kSource);
    logInfo("🔐 No generation needed", kSource);
    return;
  }
  if (!certificate) {
    logInfo("🔐 No certificate found for " + name + " - generating new one", kSource);
  } else {
    logWarning("🔐 ⚠️ Certificate exists but private key missing for " + name + " - regenerating", kSource);
  }
  enrol(items);
}

// Steps run in order and each throws on failure, so nothing is stored unless the service returned
// a certificate; the key made in step 1 travels with the reply to storage.
void CertificateManager::enrol(const CertificateKeychainItems& items) const {
  // One id serves as both the CSR common name and the deviceId in the request body.
  const std::string deviceId = deviceIdentifier();
  logInfo("🔐 Device ID: " + truncatedId(deviceId), kSource);
  logInfo("🔐 Step 1: Generating CSR...", kSource);
  const CSRResult request = generateCSR(deviceId);
  logInfo("🔐 ✅ CSR generated successfully", kSource);
  logInfo("🔐 Step 2: Registering CSR with backend...", kSource);
  const LoadCertificateResponse reply = registerCSR(request.csr, deviceId);
  logInfo("🔐 ✅ Backend responded with certificate", kSource);
  logInfo("🔐 Step 3: Storing signed certificate in keychain...", kSource);
  storeSignedCertificate(items, reply.certificate, request.privateKey);
  logInfo("🔐 ✅ Certificate stored successfully for " + std::string(displayName(currentEnvironment())), kSource);
  logInfo(kSeparator, kSource);
  logInfo("🔐 CERTIFICATE GENERATION COMPLETE", kSource);
  logInfo(kSeparator, kSource);
}

// The vendor identifier when the device has one, else a fresh random UUID string, which differs on
// every enrolment.
std::string CertificateManager::deviceIdentifier() {
  return platform::Services::current().device()->identifierForVendor.value_or(platform::makeUUIDString());
}

RSAKey CertificateManager::generatePrivateKey() { return RSAKey::generate(kKeySize); }

// Returns the PEM request together with both halves of the key, which storage needs later.
CSRResult CertificateManager::generateCSR(const std::string& deviceId) {
  const RSAKey privateKey = generatePrivateKey();
  const auto publicKey = privateKey.publicKey();
  // Without a public half no request can be built.
  if (!publicKey) throw CertError(CertError::Kind::keyGenerationFailed);
  const DER::Subject subject{
      {std::string(X509NameOID::countryName), "US"},
      {std::string(X509NameOID::stateOrProvinceName), "California"},
      {std::string(X509NameOID::localityName), "San Francisco"},
      {std::string(X509NameOID::organizationName), "Quellora"},
      {std::string(X509NameOID::organizationalUnitName), "Development"},
      {std::string(X509NameOID::commonName), deviceId},
  };
  // The private key signs the request; DER::generateCSR exports only the public half of the key
  // passed first.
  const Bytes der = DER::generateCSR(subject, *publicKey, privateKey);
  return CSRResult{DER::encodePEM(Base64::encode(der), "CERTIFICATE REQUEST"), privateKey, *publicKey};
}

LoadCertificateResponse CertificateManager::registerCSR(const std::string& csr, const std::string& deviceId) {
  const std::string name(displayName(currentEnvironment()));
  const LoadCertificateRequest request{deviceId, csr};
  logInfo("🔐 Building registration URL for environment: " + name, kSource);
  logInfo("🔐 Using AppConstants.loadCertificateUrl: " + AppConstants::loadCertificateUrl(), kSource);
  // The URL follows the environment current now, looked up again here.
  const auto url = Utilities::buildEndpointURL(ServiceTypes::LoadCertificate, currentEnvironment());
  if (!url) {
    logError("🔐 ❌ Failed to build registration URL for environment: " + name, kSource);
    throw CertError(CertError::Kind::registrationFailed);
  }
  logInfo("🔐 Registration URL: " + url->absoluteString(), kSource);
  logInfo("🔐 Sending CSR to backend...", kSource);
  // Cancelling the task that enrols (the process exiting, for one) ends the request and its retries.
  LoadCertificateResponse reply = APIManager().loadCertificate(*url, request, platform::Task::currentStopToken());
  // Only an empty certificate string is refused here; anything else is left to
  // storeSignedCertificate's checks.
  if (reply.certificate.empty()) {
    logError("🔐 ❌ Backend returned empty certificate in response", kSource);
    throw CertError(CertError::Kind::registrationFailed);
  }
  logInfo("🔐 ✅ Received valid certificate from backend", kSource);
  return reply;
}

// Any ASN1Error becomes nullopt; other exceptions propagate.
std::optional<Bytes> CertificateManager::convertPEMToDER(const std::string& pem) {
  try {
    return DER::convertPEMToDER(bytesOf(pem));
  } catch (const ASN1Error&) {
    return std::nullopt;  // no whole certificate block, or bad base64
  }
}

void CertificateManager::storeSignedCertificate(const CertificateKeychainItems& items, const std::string& certPemString,
                                                const RSAKey& privateKey) const {
  log("Storing certificate and private key for environment: " + std::string(rawValue(items.environment)) + "...");
  // Three checks run in order, each throwing invalidCertificate: PEM decoding, exactly one X.509
  // structure, then IssuedCertificate's test against the generated key and the clock.
  const auto certificate = convertPEMToDER(certPemString);
  if (!certificate) {
    logError("Failed to convert leaf cert from PEM to DER", kFileSource);
    throw CertError(CertError::Kind::invalidCertificate);
  }
  // Checked before anything is written, so a bad reply leaves the keychain as it was.
  if (!DER::validateCertificate(*certificate)) {
    logError("Failed to create SecCertificate from DER data", kFileSource);
    throw CertError(CertError::Kind::invalidCertificate);
  }
  // Time comes from the platform services' clock, so validity follows that clock.
  const auto now = platform::Services::current().clock()->now();
  if (const auto problem = IssuedCertificate::problem(*certificate, privateKey, now)) {
    logError("Refused the issued certificate: " + *problem, kFileSource);
    throw CertError(CertError::Kind::invalidCertificate);
  }
  try {
    // writeItems throws at the first failing write; the catch then removes all of the
    // environment's items, old or new, and rethrows the same error.
    writeItems(items, *certificate, privateKey);
  } catch (...) {
    removeItems(items);  // a certificate without its key (or the reverse) is worse than none
    throw;
  }
}

void CertificateManager::writeItems(const CertificateKeychainItems& items, const Bytes& certificate,
                                    const RSAKey& privateKey) const {
  // PKCS#1 external forms; the public key's bytes serve as keyHash.
  const auto keyDER = privateKey.externalRepresentation();
  const auto publicKey = privateKey.publicKey();
  const auto keyHash = publicKey ? publicKey->externalRepresentation() : std::nullopt;
  // Certificate item and key share keyHash: the identity search pairs them by it.
  if (!keyDER || !keyHash) throw CertError(CertError::Kind::storageError);

  // Written first; if a later step throws, storeSignedCertificate removes it again.
  keychain_.set(certificate, items.certificateAccount);  // replaces the previous bytes
  log("Certificate stored with key: " + items.certificateAccount);

  // The old certificate item goes first, so the add normally meets no duplicate; duplicateItem is
  // still accepted.
  removeCertificateItems(items.label);
  platform::KeychainItem certificateItem{platform::KeychainItemClass::certificate, {}, certificate};
  certificateItem.attributes.label = bytesOf(items.label);
  certificateItem.attributes.accessibility = platform::KeychainAccessibility::afterFirstUnlock;
  certificateItem.attributes.publicKeyHash = *keyHash;
  const auto added = store().add(certificateItem);
  if (added != platform::KeychainStatus::success && added != platform::KeychainStatus::duplicateItem) {
    logWarning("⚠️ Failed to add certificate to system keychain: " + status(added), kFileSource);
    throw CertError(CertError::Kind::storageError);
  }
  logDebug("✅ Certificate added to system keychain for identity formation", kFileSource);

  // The environment's previous key and any legacy key are removed before the new key is added.
  removeKeys(items.privateKeyTag);
  if (removeKeys(CertificateKeychainItems::legacyPrivateKeyTag) == platform::KeychainStatus::success) {
    logInfo("🔐 ✅ Cleaned up legacy non-environment-specific private key", kSource);
  }
  platform::KeychainItem key{platform::KeychainItemClass::key, {}, *keyDER};
  key.attributes.keyType = platform::KeychainKeyType::rsa;
  key.attributes.keyClass = platform::KeychainKeyClass::privateKey;
  key.attributes.keySizeInBits = kKeySize;
  key.attributes.applicationTag = bytesOf(items.privateKeyTag);
  // Equals the certificate item's publicKeyHash, which pairs key and certificate.
  key.attributes.applicationLabel = *keyHash;
  key.attributes.label = bytesOf(items.label);
  key.attributes.accessibility = platform::KeychainAccessibility::afterFirstUnlock;
  // Unlike the certificate add, duplicateItem counts as failure here.
  if (const auto stored = store().add(key); stored != platform::KeychainStatus::success) {
    logError("Failed to store private key: " + status(stored), kFileSource);
    throw CertError(CertError::Kind::storageError);
  }
  logDebug("Certificate and private key stored successfully", kFileSource);
}

// Catches only KeychainError from the bytes and ignores the store's statuses, so one failure does
// not stop the other removals.
void CertificateManager::removeItems(const CertificateKeychainItems& items) const {
  try {
    keychain_.remove(items.certificateAccount);
  } catch (const KeychainHelper::KeychainError&) {
    // the other items go all the same
  }
  removeCertificateItems(items.label);
  removeKeys(items.privateKeyTag);
}

// Reads only the bytes; a stored certificate without its key still returns true.
bool CertificateManager::hasCertificate() const {
  try {
    return keychain_.getData(CertificateKeychainItems::forEnvironment(currentEnvironment()).certificateAccount)
        .has_value();
  } catch (const KeychainHelper::KeychainError&) {
    return false;
  }
}

// Success with limit one means at least one key item carries the tag; the found items are not
// used.
bool CertificateManager::hasPrivateKey() const {
  platform::KeychainQuery query;
  query.itemClass = platform::KeychainItemClass::key;
  query.match.applicationTag = bytesOf(CertificateKeychainItems::forEnvironment(currentEnvironment()).privateKeyTag);
  query.limit = platform::KeychainMatchLimit::one;
  std::vector<platform::KeychainItem> found;
  return store().find(query, found) == platform::KeychainStatus::success;
}

void CertificateManager::removeCertificate() const {
  const auto items = CertificateKeychainItems::forEnvironment(currentEnvironment());
  logDebug("Removing existing certificate from keychain for environment: " + std::string(rawValue(items.environment)) +
               "...",
           kFileSource);
  // Unlike removeItems, a KeychainError here propagates, and then the certificate item and key
  // stay.
  keychain_.remove(items.certificateAccount);
  removeCertificateItems(items.label);
  removeKeys(items.privateKeyTag);
  log("Removed certificate and private key successfully");
}

void CertificateManager::clearAllCredentials() const {
  logInfo("🔐 Clearing all SDK credentials for all environments...", kSource);
  // Each listed environment is cleared, whether or not it is current; the legacy key follows.
  for (const Environment environment : {Environment::development, Environment::staging, Environment::sandbox,
                                        Environment::production, Environment::qa}) {
    removeItems(CertificateKeychainItems::forEnvironment(environment));
  }
  removeKeys(CertificateKeychainItems::legacyPrivateKeyTag);
  logInfo("🔐 ✅ All SDK credentials cleared", kSource);
}

// Returns at once; the task calls through this pointer, so the manager must still exist when it
// runs. Exceptions not of the three caught types are not handled here.
void CertificateManager::generateCertificate() {
  platform::Task::run([this] {
    try {
      checkAndGenerateCertificate();
    } catch (const CertError& error) {
      log("Error generating certificate: " + std::string(error.caseName()));
    } catch (const APIError& error) {
      log("Error generating certificate: " + error.caseText());
    } catch (const std::exception& error) {
      log(std::string("Error generating certificate: ") + error.what());
    }
  });
}

}  // namespace Quellora
