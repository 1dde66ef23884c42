/*
 * Holds the SDK's process-wide settings (environment, base URL, flags, transport hooks) behind one
 * mutex. configure expands the mobile and registration URL templates with the environment token
 * and domain, pushes the results into AppConstants, logs them and restarts the transport through
 * the installed start-up hooks. Helpers map between the environment enumerations, and demo mode
 * takes effect only when a stored flag and the host's permission agree.
 */
#include "quellora/QuelloraSDK.h"

#include <utility>

#include "platform/Services.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "quellora/AppConstants.h"
#include "quellora/Error.h"
#include "quellora/LogManager.h"

namespace Quellora {

namespace {
constexpr std::string_view kSource = "QuelloraSDK";
constexpr std::string_view kProductionApiUrl = "https://api.quellora.com";

// Replaces "#env#" first, then "#domain#"; e.g. "#env#-api.#domain#" with token "qa" and domain
// "d" gives "qa-api.d".
std::string expand(const std::string& urlTemplate, std::string_view token, std::string_view domain) {
  return replacingOccurrences(replacingOccurrences(urlTemplate, "#env#", token), "#domain#", domain);
}
}  // namespace

// Resumes searching after each inserted text, so a replacement containing `from` is not replaced
// again: "aa" to "aaa" in "aa" gives "aaa". An empty `from` returns the text unchanged instead of
// looping forever.
std::string replacingOccurrences(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  size_t position = 0;
  while ((position = text.find(from, position)) != std::string::npos) {
    text.replace(position, from.size(), to);
    position += to.size();
  }
  return text;
}

QuelloraSDK::QuelloraSDK() : baseURL_(kProductionApiUrl) {}

QuelloraSDK& QuelloraSDK::shared() {
  static QuelloraSDK* sdk = new QuelloraSDK();  // lives to the end of the process
  return *sdk;
}

void QuelloraSDK::configure(Environment environment, const std::string& urlTemplate, const std::string& mobileDomain,
                            const std::string& registrationUrlTemplate, const std::string& registrationDomain,
                            int64_t clientId, int64_t clientGroupId, bool includeOktaIDInVerificationPayload) {
  try {
    // If files() throws Error it is logged and rethrown, and no setting below is touched.
    platform::Services::current().files();  // before anything changes
  } catch (const Error& noDataFolder) {
    logError(noDataFolder.what(), kSource);
    throw;
  }
  // Both URLs are built outside the lock; the block below then updates the SDK fields and
  // AppConstants together, so this class's getters never see a half-applied configuration.
  const std::string token = getEnvironmentToken(environment);
  const std::string mobileUrl = expand(urlTemplate, token, mobileDomain);
  const std::string registrationUrl = expand(registrationUrlTemplate, token, registrationDomain);
  {
    std::lock_guard lock(mutex_);
    environment_ = environment;
    includeOktaIDInVerificationPayload_ = includeOktaIDInVerificationPayload;
    AppConstants::setClientId(clientId);
    AppConstants::setClientGroupId(clientGroupId);
    baseURL_ = mobileUrl;
    // The four service URLs all take the mobile URL; only certificate loading takes the
    // registration URL.
    AppConstants::setVerificationBaseUrl(mobileUrl);
    AppConstants::setAuthenticationBaseUrl(mobileUrl);
    AppConstants::setApprovalRequestUrl(mobileUrl);
    AppConstants::setApprovalResponseUrl(mobileUrl);
    AppConstants::setLoadCertificateUrl(registrationUrl);
  }

  logInfo("Quellora SDK configured for environment: " + std::string(caseName(environment)), kSource);
  logInfo("Client ID: " + std::to_string(clientId), kSource);
  logInfo("Client Group ID: " + std::to_string(clientGroupId), kSource);
  logInfo("Mobile URL template: " + urlTemplate, kSource);
  logInfo("Mobile domain: " + mobileDomain, kSource);
  logInfo("Processed mobile URL: " + mobileUrl, kSource);
  logInfo("Registration URL template: " + registrationUrlTemplate, kSource);
  logInfo("Registration domain: " + registrationDomain, kSource);
  logInfo("Processed registration URL: " + registrationUrl, kSource);
  // A missing-resources message, when present, is logged as an error but does not stop
  // configuration.
  if (auto missing = platform::Services::current().kitResourcesMissing()) logError(*missing, kSource);

  startTransport();
}

void QuelloraSDK::startTransport() {
  platform::print("\U0001F510 [QuelloraSDK] Clearing TLS session manager for environment switch");
  std::shared_ptr<TransportStartUp> startUp;
  {
    std::lock_guard lock(mutex_);
    // The hooks are copied under the lock and used outside it; with none installed nothing is
    // cleared or enrolled.
    startUp = transportStartUp_;
  }
  if (!startUp) return;
  // The identity is cleared and reloaded before enrolment starts.
  startUp->clearAndReloadIdentity();
  startUp->startCertificateEnrolment();
}

std::string QuelloraSDK::baseURL() const {
  std::lock_guard lock(mutex_);
  return baseURL_;
}

void QuelloraSDK::setBaseURL(std::string url) {
  std::lock_guard lock(mutex_);
  baseURL_ = std::move(url);
}

Environment QuelloraSDK::environment() const {
  std::lock_guard lock(mutex_);
  return environment_;
}

bool QuelloraSDK::includeOktaIDInVerificationPayload() const {
  std::lock_guard lock(mutex_);
  return includeOktaIDInVerificationPayload_;
}

void QuelloraSDK::mapToBaseURLs(const std::string& baseURL) {
  AppConstants::setVerificationBaseUrl(baseURL);
  AppConstants::setAuthenticationBaseUrl(baseURL);
  AppConstants::setApprovalRequestUrl(baseURL);
  AppConstants::setApprovalResponseUrl(baseURL);
  // The certificate URL swaps every "mobile" for "registration"; e.g. "mobile.x/mobile" becomes
  // "registration.x/registration".
  AppConstants::setLoadCertificateUrl(replacingOccurrences(baseURL, "mobile", "registration"));
}

std::string QuelloraSDK::getEnvironmentToken(Environment environment) { return std::string(urlToken(environment)); }

Environment QuelloraSDK::mapToInternalEnvironment(QuelloraVerificationView::QuelloraEnvironment environment) {
  using View = QuelloraVerificationView::QuelloraEnvironment;
  switch (environment) {
    case View::development: return Environment::development;
    case View::staging: return Environment::staging;
    case View::production: return Environment::production;
    case View::sandbox: return Environment::sandbox;
    case View::qa: return Environment::qa;
  }
  // Reached only for a value outside the listed cases, which maps to sandbox.
  return Environment::sandbox;
}

Environment QuelloraSDK::mapToInternalEnvironment(Environment environment) {
  switch (environment) {
    case Environment::Development: return Environment::development;
    case Environment::Production: return Environment::production;
    case Environment::QA: return Environment::qa;
    case Environment::Staging: return Environment::staging;
    case Environment::Sandbox: return Environment::sandbox;
    // Capitalized cases fold to their lowercase forms; anything else, lowercase ones included,
    // passes through unchanged.
    default: return environment;
  }
}

QuelloraVerificationView::QuelloraEnvironment QuelloraSDK::mapToVerificationEnvironment(Environment environment) {
  using View = QuelloraVerificationView::QuelloraEnvironment;
  // Normalizing first means both spellings of an environment give the same view value; anything
  // unlisted becomes sandbox.
  switch (mapToInternalEnvironment(environment)) {
    case Environment::development: return View::development;
    case Environment::production: return View::production;
    case Environment::qa: return View::qa;
    case Environment::staging: return View::staging;
    default: return View::sandbox;
  }
}

void QuelloraSDK::setTransportStartUp(std::shared_ptr<TransportStartUp> startUp) {
  std::lock_guard lock(mutex_);
  transportStartUp_ = std::move(startUp);
}

// Restores the constructor's URL and the defaults below, dropping hooks, token and captured
// payloads; service calls and AppConstants are left as they are.
void QuelloraSDK::resetForTesting() {
  auto& sdk = shared();
  std::lock_guard lock(sdk.mutex_);
  sdk.baseURL_ = kProductionApiUrl;
  sdk.environment_ = Environment::sandbox;
  sdk.includeOktaIDInVerificationPayload_ = true;
  sdk.demoModeAllowed_ = false;
  sdk.ignoredDemoModeWarned_ = false;
  sdk.transportStartUp_.reset();
  sdk.fcmToken_.reset();
  sdk.lastVerificationRequestPayload_.reset();
  sdk.lastVerificationRequestPayloadSummary_.reset();
}

}  // namespace Quellora

namespace Quellora {

void QuelloraSDK::setDemoModeAllowed(bool allowed) {
  std::lock_guard lock(mutex_);
  demoModeAllowed_ = allowed;
}

bool QuelloraSDK::demoModeAllowed() const {
  std::lock_guard lock(mutex_);
  return demoModeAllowed_;
}

bool QuelloraSDK::isDemoModeInEffect() const {
  // Demo mode needs a stored boolean true under "isDemoMode"; a missing or non-boolean value
  // counts as off.
  const auto stored = platform::Services::current().userDefaults()->object("isDemoMode");
  if (!stored || !stored->is_boolean() || !stored->get<bool>()) return false;
  bool warn = false;
  {
    std::lock_guard lock(mutex_);
    if (demoModeAllowed_) return true;
    // exchange sets the flag and returns its old value, so only the first ignored read warns; the
    // warning is logged outside the lock.
    warn = !std::exchange(ignoredDemoModeWarned_, true);
  }
  if (warn) logWarning("\"isDemoMode\" is set but the host has not allowed demo mode; ignoring it", kSource);
  return false;
}

}  // namespace Quellora
