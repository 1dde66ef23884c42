/*
 * Builds and caches the HTTP sessions the kit's calls use. It loads the client identity from the
 * keychain on demand and the pinned certificates from a bundled PEM file. getSession looks in one
 * of four cache slots (TLS or not, pinned or not). On a miss, buildSession runs prepareIdentity,
 * which loads or reloads the identity when none is loaded or it belongs to another environment,
 * then parses the PEM into DER pins and wraps pins and identity in a SecureSessionDelegate. Cached
 * sessions are handed out without rechecking the environment; only a rebuild notices a change, and
 * it then drops every cached session. The public methods share one recursive mutex and reach each
 * other while holding it, so a plain mutex would deadlock.
 */
#include "service/TLSSessionManager.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/keychain/KeychainStore.h"
#include "platform/net/HTTPSession.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"
#include "sdk/Base64.h"
#include "service/CertificateKeychainItems.h"
#include "service/DER.h"
#include "service/KeychainHelper.h"
#include "service/PinningValidator.h"
#include "service/SecureSessionDelegate.h"

namespace Quellora {

namespace {
constexpr std::string_view kSource = "TLSSessionManager";
constexpr std::string_view kBanner = "🔐 ========================================";

std::string name(Environment environment) { return std::string(displayName(environment)); }
// Log text for an optional environment; absent prints "none", as before any identity has been
// loaded.
std::string name(const std::optional<Environment>& environment) {
  return environment ? name(*environment) : std::string("none");
}
// The status as its raw numeric value, so logged keychain failures show the platform code.
std::string text(platform::KeychainStatus status) { return std::to_string(platform::rawValue(status)); }
// Copies the characters as raw bytes with no terminator, for keychain tag and label attributes.
Bytes utf8(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Reads the stored DER certificate under this account of the legacy keychain service. A
// KeychainError becomes nullopt, so the caller logs a missing certificate instead of throwing; any
// other exception still propagates.
std::optional<Bytes> readCertificateBytes(const std::string& account) {
  try {
    return KeychainHelper(std::string(KeychainHelper::legacyService)).getData(account);
  } catch (const KeychainHelper::KeychainError&) {
    return std::nullopt;
  }
}

// Only checks that the RSA private key with this tag exists: the matched items are discarded and
// just the status is returned. The query also fixes key type, key class and accessibility, so a
// key stored with other attributes is reported as not found.
platform::KeychainStatus findPrivateKey(const std::string& tag) {
  platform::KeychainQuery query;
  query.itemClass = platform::KeychainItemClass::key;
  query.match.applicationTag = utf8(tag);
  query.match.keyType = platform::KeychainKeyType::rsa;
  query.match.keyClass = platform::KeychainKeyClass::privateKey;
  query.match.accessibility = platform::KeychainAccessibility::afterFirstUnlock;
  std::vector<platform::KeychainItem> found;
  return platform::Services::current().keychain()->find(query, found);
}

// Asks for at most one identity carrying this label; the caller uses only the first result.
platform::KeychainStatus findIdentity(const std::string& label, std::vector<platform::KeychainIdentity>& found) {
  platform::KeychainQuery query;
  query.itemClass = platform::KeychainItemClass::identity;
  query.match.label = utf8(label);
  query.limit = platform::KeychainMatchLimit::one;
  return platform::Services::current().keychain()->findIdentities(query, found);
}

// Counts \r, \v and \f as breaks too, so CRLF text splits cleanly, with an empty piece between the
// two characters.
bool isNewline(char c) { return c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Splits at each break character and at the end of the text, so a last line without a newline is
// still returned. For example, "A\r\nB" gives "A", "", "B", and empty text gives one empty line.
// The views point into text, which must outlive the result.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isNewline(text[i])) {
      result.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return result;
}

// Turns one block's joined base64 body into DER. Spaces are removed (the line breaks were already
// dropped by the splitting), then the bytes must decode and pass DER certificate validation.
// Otherwise the failure is logged and nullopt lets the caller skip the block.
std::optional<Bytes> certificateOfBlock(std::string base64) {
  std::erase(base64, ' ');
  auto der = Base64::decode(base64);
  if (!der) {
    logError("Failed to decode base64 data", kSource);
    return std::nullopt;
  }
  if (!DER::validateCertificate(*der)) {
    logError("Failed to create certificate from data", kSource);
    return std::nullopt;
  }
  return der;
}
}  // namespace

// Created on first use and never destroyed, so it stays usable during static destruction;
// function-local static initialisation runs once even with concurrent callers.
TLSSessionManager& TLSSessionManager::shared() {
  static auto* instance = new TLSSessionManager();
  return *instance;
}

Environment TLSSessionManager::currentEnvironment() const {
  return CertificateKeychainItems::namingEnvironment(QuelloraSDK::shared().environment());
}

// Reports a loaded identity only when it matches the current environment. A stale one is logged
// but not reloaded here; that happens on the next TLS session build.
bool TLSSessionManager::hasCertificate() {
  std::lock_guard lock(mutex_);
  const Environment current = currentEnvironment();
  const bool result = certificateLoaded_ && loadedEnvironment_ == current;
  if (certificateLoaded_ && !result) {
    logWarning("Certificate loaded but for wrong environment (loaded: " + name(loadedEnvironment_) +
                   ", current: " + name(current) + ")",
               kSource);
  }
  return result;
}

// The steps run in order, and each failure returns false before any field is written, so a failed
// load keeps the previous identity, flag and environment. The certificate bytes are only checked
// for being well-formed DER. The identity actually presented comes from the labelled identity
// item.
bool TLSSessionManager::loadClientIdentity() {
  std::lock_guard lock(mutex_);
  logInfo(kBanner, kSource);
  logInfo("🔐 LOADING CLIENT IDENTITY FOR mTLS", kSource);
  logInfo(kBanner, kSource);
  const Environment environment = currentEnvironment();
  const auto items = CertificateKeychainItems::forEnvironment(environment);
  logInfo("🔐 Environment: " + name(environment) + " (rawValue: " + std::string(rawValue(environment)) + ")", kSource);
  logInfo("🔐 Certificate Key: " + items.certificateAccount, kSource);

  const auto certificate = readCertificateBytes(items.certificateAccount);
  if (!certificate) {
    logWarning("🔐 ❌ Failed to load certificate from keychain with key: " + items.certificateAccount, kSource);
    logWarning("🔐 ❌ mTLS will NOT work - no certificate available!", kSource);
    logInfo(kBanner, kSource);
    return false;
  }
  logInfo("🔐 ✅ Certificate loaded from keychain (size: " + std::to_string(certificate->size()) + " bytes)", kSource);
  if (!DER::validateCertificate(*certificate)) {
    logWarning("Failed to create certificate", kSource);
    return false;
  }

  logInfo("🔐 Private Key Tag: " + items.privateKeyTag, kSource);
  if (const auto status = findPrivateKey(items.privateKeyTag); status != platform::KeychainStatus::success) {
    logError("🔐 ❌ Failed to load private key from keychain: " + text(status) + " (errSecItemNotFound = -25300)",
             kSource);
    logError("🔐 ❌ Private key not found for environment: " + name(environment), kSource);
    logError("🔐 ❌ Solution: Clear credentials and regenerate certificate for this environment", kSource);
    logInfo(kBanner, kSource);
    return false;
  }
  logInfo("🔐 ✅ Private key loaded successfully for environment: " + name(environment), kSource);

  std::vector<platform::KeychainIdentity> found;
  const auto status = findIdentity(items.label, found);
  logDebug("🔐 Identity query status: " + text(status) + " (0=success, -25300=not found)", kSource);
  // failure starts as the query status and is replaced by the exception text when the DER cannot
  // be turned into a client identity. A success status with no result also leaves identity empty.
  std::optional<platform::ClientIdentity> identity;
  std::string failure = text(status);
  if (status == platform::KeychainStatus::success && !found.empty()) {
    try {
      // Uses the first match's certificate as a one-element chain, together with its private key.
      identity = platform::ClientIdentity::fromDER({found.front().certificate.data}, found.front().privateKey.data);
    } catch (const Error& error) {
      failure = error.what();
    }
  }
  if (!identity) {
    logError("🔐 ❌ Failed to find identity with label '" + name(environment) + "': " + failure, kSource);
    logError("🔐 ❌ This usually means:", kSource);
    logError("🔐    1. Certificate was generated with OLD code (before label fix)", kSource);
    logError("🔐    2. Solution: Clear credentials and regenerate certificate", kSource);
    logInfo(kBanner, kSource);
    return false;
  }
  // These three fields change together and only here on success; prepareIdentity and
  // hasCertificate compare against them.
  clientIdentity_ = std::move(identity);
  certificateLoaded_ = true;
  loadedEnvironment_ = environment;
  logInfo("🔐 ✅ Successfully found identity for environment: " + name(environment), kSource);
  logInfo(kBanner, kSource);
  logInfo("🔐 mTLS READY - Client certificate loaded", kSource);
  logInfo(kBanner, kSource);
  return true;
}

// Slot 1 holds the pinned session and slot 0 the unpinned one. It returns a reference so
// getSession can store into the slot.
std::shared_ptr<platform::HTTPSession>& TLSSessionManager::cached(bool requiresTLS, bool usePinning) {
  return (requiresTLS ? tlsSessions_ : nonTlsSessions_)[usePinning ? 1 : 0];
}

// The lock is held across the build, so concurrent callers asking for the same kind wait and then
// share one session instead of each building their own.
std::shared_ptr<platform::HTTPSession> TLSSessionManager::getSession(bool requiresTLS, bool usePinning) {
  std::lock_guard lock(mutex_);
  if (const auto& session = cached(requiresTLS, usePinning)) {
    logDebug(requiresTLS ? "Reusing cached TLS session" : "Reusing cached non-TLS session", kSource);
    return session;
  }
  auto session = buildSession(requiresTLS, usePinning);
  // A TLS session without a client identity is not kept: the next call loads one stored since.
  if (requiresTLS && !clientIdentity_) return session;
  cached(requiresTLS, usePinning) = session;  // after the build, which may have dropped every session
  logDebug(requiresTLS ? "Cached new TLS session" : "Cached new non-TLS session", kSource);
  return session;
}

// Runs with mutex_ held by getSession. For TLS it first brings the identity in line with the
// current environment. Pins are reread from the bundle on every build, and an empty pin list adds
// no validator. Only TLS sessions get the identity, so a non-TLS session never presents a client
// certificate even when one is loaded.
std::shared_ptr<platform::HTTPSession> TLSSessionManager::buildSession(bool requiresTLS, bool usePinning) {
  logDebug(std::string("Creating new URLSession (requiresTLS: ") + (requiresTLS ? "true" : "false") + ")", kSource);
  if (requiresTLS) prepareIdentity();
  std::vector<std::shared_ptr<const CertificateValidating>> validators;
  if (usePinning) {
    logInfo("Certificate pinning enabled for environment: " + name(currentEnvironment()), kSource);
    if (auto pins = loadPins(); !pins.empty()) {
      // The size is read before pins is moved into the validator.
      const size_t count = pins.size();
      validators.push_back(std::make_shared<PinningValidator>(std::move(pins)));
      logDebug("Added PinningValidator with " + std::to_string(count) + " certificates", kSource);
    }
  }
  auto identity = requiresTLS ? clientIdentity_ : std::nullopt;
  logInfo(std::string("Creating session with identity: ") + (identity ? "true" : "false"), kSource);
  auto delegate = std::make_shared<const SecureSessionDelegate>(std::move(validators), std::move(identity));
  platform::HTTPSessionConfiguration configuration;
  // Per-request timeout is 60 s; whole-resource timeout is 300 s.
  configuration.requestTimeout = std::chrono::seconds(60);
  configuration.resourceTimeout = std::chrono::seconds(300);
  logInfo("URLSession configured with HTTP/1.1 fallback, TLS 1.2-1.3", kSource);
  return platform::HTTPSession::create(SecureSessionDelegate::sessionConfiguration(delegate, configuration));
}

// Loads on first use, and reloads when the loaded identity belongs to another environment (which
// also drops every cached session); otherwise it keeps the current one. A failed load leaves
// certificateLoaded_ false, so the next TLS build tries again.
void TLSSessionManager::prepareIdentity() {
  const Environment environment = currentEnvironment();
  if (certificateLoaded_ && loadedEnvironment_ != environment) {
    logWarning("Certificate loaded for wrong environment (" + name(loadedEnvironment_) + "), reloading for " +
                   name(environment) + "...",
               kSource);
    clearAndReloadIdentity();
  } else if (!certificateLoaded_) {
    logDebug("Loading client identity for TLS...", kSource);
    loadClientIdentity();
  }
  // The session is still built without an identity; getSession then leaves it uncached.
  if (!clientIdentity_) {
    logWarning("Warning: TLS required but no client identity available for environment: " + name(environment),
               kSource);
  }
}

// Returns an empty list, with each case logged, when the resource is missing, unreadable or holds
// no valid block. buildSession treats empty as "add no pinning validator".
std::vector<Bytes> TLSSessionManager::loadPins() {
  const auto path = platform::Services::current().kitBundle()->pathForResource("api-cert-chain", "pem");
  if (!path) {
    logError("PEM file not found", kSource);
    return {};
  }
  logDebug("Found PEM file at path: " + path->string(), kSource);
  std::ifstream file(*path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  // A file that failed to open leaves the stream in a failed state, which this check catches
  // before parsing.
  if (!file || file.bad()) {
    logError("Error reading PEM file: cannot read " + path->string(), kSource);
    return {};
  }
  logDebug("Loaded PEM file content", kSource);
  auto pins = convertPEMToCertificates(content.str());
  if (pins.empty()) logError("No valid certificates found in PEM", kSource);
  return pins;
}

// Drops only the two TLS slots. The identity and the non-TLS sessions stay, so the next TLS
// request builds a new session with the same identity. It logs only when something was cached.
void TLSSessionManager::invalidateTLSSession() {
  std::lock_guard lock(mutex_);
  if (!tlsSessions_[0] && !tlsSessions_[1]) return;
  for (auto& session : tlsSessions_) session.reset();
  logDebug("🔐 Invalidated cached TLS session (forcing fresh session)", kSource);
}

// Order matters: sessions go first so none built with the old identity is handed out again, then
// the identity state is cleared so the load starts from nothing. The result is
// loadClientIdentity's. It is re-entered from prepareIdentity while getSession holds the lock.
bool TLSSessionManager::clearAndReloadIdentity() {
  std::lock_guard lock(mutex_);
  logInfo("Clearing and reloading identity...", kSource);
  dropSessions();
  clientIdentity_.reset();
  certificateLoaded_ = false;
  loadedEnvironment_.reset();
  return loadClientIdentity();
}

// Takes no lock of its own; callers must already hold mutex_.
void TLSSessionManager::dropSessions() {
  if (tlsSessions_[0] || tlsSessions_[1]) {
    for (auto& session : tlsSessions_) session.reset();
    logDebug("Invalidated cached TLS session", kSource);
  }
  if (nonTlsSessions_[0] || nonTlsSessions_[1]) {
    for (auto& session : nonTlsSessions_) session.reset();
    logDebug("Invalidated cached non-TLS session", kSource);
  }
}

// Collects the base64 lines between a line containing BEGIN CERTIFICATE and one containing END
// CERTIFICATE. Text on the marker lines and outside blocks is ignored, and blocks that fail to
// decode or validate are logged and skipped. An END with no BEGIN before it hands an empty body to
// certificateOfBlock.
std::vector<Bytes> TLSSessionManager::convertPEMToCertificates(std::string_view pem) {
  std::vector<Bytes> certificates;
  bool inside = false;
  std::string accumulated;
  for (std::string_view line : lines(pem)) {
    if (line.find("BEGIN CERTIFICATE") != std::string_view::npos) {
      inside = true;
    } else if (line.find("END CERTIFICATE") != std::string_view::npos) {
      if (auto der = certificateOfBlock(std::move(accumulated))) certificates.push_back(std::move(*der));
      // The moved-from string has an unspecified value, so it is cleared before the next block.
      accumulated.clear();
      inside = false;
    } else if (inside && !line.empty()) {
      accumulated += line;
    }
  }
  logDebug("Completed parsing with " + std::to_string(certificates.size()) + " certificates", kSource);
  return certificates;
}

// Clears the same state as clearAndReloadIdentity, without loading again or logging.
void TLSSessionManager::resetForTesting() {
  std::lock_guard lock(mutex_);
  for (auto& session : tlsSessions_) session.reset();
  for (auto& session : nonTlsSessions_) session.reset();
  clientIdentity_.reset();
  certificateLoaded_ = false;
  loadedEnvironment_.reset();
}

}  // namespace Quellora
