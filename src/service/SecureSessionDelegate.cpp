/*
 * Holds the validators and the optional client identity, and turns them into a session
 * configuration whose callbacks answer server-trust and client-certificate challenges.
 * sessionConfiguration takes a shared_ptr so that each callback captures the delegate and keeps it
 * alive. Trust checks ask the validators in order, stop at the first acceptance and log each
 * result.
 */
#include "service/SecureSessionDelegate.h"

#include <string>

#include "quellora/LogManager.h"

namespace Quellora {

namespace {
constexpr std::string_view kSource = "SecureSessionDelegate";
}

SecureSessionDelegate::SecureSessionDelegate(std::vector<std::shared_ptr<const CertificateValidating>> validators,
                                             std::optional<platform::ClientIdentity> clientIdentity)
    : certificateValidators_(std::move(validators)), clientIdentity_(std::move(clientIdentity)) {
  logDebug("Initialized with " + std::to_string(certificateValidators_.size()) + " validators", kSource);
}

bool SecureSessionDelegate::handleServerTrust(const platform::ServerTrust& trust) const {
  logDebug("Received auth challenge: NSURLAuthenticationMethodServerTrust", kSource);
  // With no validators nothing can accept, so the challenge is refused outright rather than
  // trusted by default.
  if (certificateValidators_.empty()) {
    logError("Certificate validation failed: No validators configured", kSource);
    return false;
  }
  // Order decides which validators run; for example, with [A, B] where A accepts, B is never
  // asked.
  for (const auto& validator : certificateValidators_) {
    const bool accepted = validator->validateServerTrust(trust);
    logDebug(std::string("Validator ") + validator->name() + " returned " + (accepted ? "true" : "false"), kSource);
    if (accepted) {
      logDebug("Certificate validation successful", kSource);
      return true;
    }
  }
  logWarning("Certificate validation failed", kSource);
  return false;
}

bool SecureSessionDelegate::handleClientCertificate() const {
  logDebug("Received auth challenge: NSURLAuthenticationMethodClientCertificate", kSource);
  if (!clientIdentity_) {
    logWarning("No client identity available", kSource);
    return false;
  }
  // Only reports that an identity exists; the identity itself reaches the session through
  // sessionConfiguration.
  logDebug("Providing client certificate", kSource);
  return true;
}

platform::HTTPSessionConfiguration SecureSessionDelegate::sessionConfiguration(
    std::shared_ptr<const SecureSessionDelegate> delegate, platform::HTTPSessionConfiguration base) {
  // Copies the identity into the configuration; the lambdas capture delegate by value and share
  // ownership with the caller.
  base.clientIdentity = delegate->clientIdentity();
  base.serverTrust = [delegate](const platform::ServerTrust& trust) { return delegate->handleServerTrust(trust); };
  base.clientCertificate = [delegate] { return delegate->handleClientCertificate(); };
  return base;
}

}  // namespace Quellora
