/*
 * Decides server trust by pinning. ServerChainVerification checks the presented chain, with the
 * pinned certificates as the only anchors, at the platform clock's current time. The verified
 * chain, not the presented one, is then searched for a byte-identical pinned certificate. Each
 * step logs its outcome.
 */
#include "service/PinningValidator.h"

#include <algorithm>
#include <string>

#include "platform/Services.h"
#include "platform/foundation/Clock.h"
#include "quellora/LogManager.h"
#include "service/ServerChainVerification.h"

namespace Quellora {

namespace {
constexpr std::string_view kSource = "PinningValidator";
}

PinningValidator::PinningValidator(std::vector<Bytes> pinnedCertificates)
    : pinnedCertificates_(std::move(pinnedCertificates)) {
  logDebug("Initialized with " + std::to_string(pinnedCertificates_.size()) + " certificates", kSource);
}

bool PinningValidator::validateServerTrust(const platform::ServerTrust& trust) const {
  logDebug("Starting validation with " + std::to_string(pinnedCertificates_.size()) + " pinned certificates", kSource);
  // An empty chain fails before any verification is set up and gets its own log line.
  if (trust.certificateChain.empty()) {
    logError("Failed to get server certificate chain", "quellora_sdk_ios/PinningValidator");
    return false;
  }
  logDebug("Retrieved server certificate chain with " + std::to_string(trust.certificateChain.size()) + " certificates",
           kSource);
  const auto now = platform::Services::current().clock()->now();
  const auto verification = ServerChainVerification::verify(trust, pinnedCertificates_, now);
  if (!verification.verifiedChain) {
    logWarning("Server chain not verified against the pinned certificates: " + verification.failure, kSource);
    return false;
  }
  if (containsPin(*verification.verifiedChain)) {
    logDebug("Found matching certificate", kSource);
    return true;
  }
  logDebug("No matching certificates found", kSource);
  return false;
}

// Compares whole DER byte sequences, so n chain entries and m pins take up to n×m comparisons; an
// empty pin list never matches.
bool PinningValidator::containsPin(const std::vector<Bytes>& chain) const {
  return std::ranges::any_of(chain, [this](const Bytes& certificate) {
    return std::ranges::find(pinnedCertificates_, certificate) != pinnedCertificates_.end();
  });
}

}  // namespace Quellora
