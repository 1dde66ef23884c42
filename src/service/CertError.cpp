/*
 * Supplies each CertError kind's case name and description from one table indexed by the enum, so
 * the table and the enum must keep the same order. The plain constructor uses the description as
 * the what() text. networkError appends the text that platform::errorDescription gives for the
 * underlying error, passing "unknown error" as its second argument, and keeps that error for
 * underlying().
 */
#include "service/CertError.h"

#include <array>
#include <utility>

#include "platform/foundation/ErrorDescription.h"

namespace Quellora {

namespace {
struct CaseText {
  std::string_view name;
  std::string_view description;
};

constexpr std::array<CaseText, 13> kCases{{
    {"networkError", "Network error: "},
    {"keyGenerationFailed", "Failed to generate private key"},
    {"certificateGenerationFailed", "Failed to generate certificate"},
    {"certificateNotFound", "Certificate not found in keychain"},
    {"importFailed", "Failed to import certificate"},
    {"invalidCertificate", "Invalid certificate data"},
    {"registrationFailed", "Failed to register certificate with server"},
    {"storageFailed", "Failed to store certificate in keychain"},
    {"csrGenerationFailed", "Failed to generate CSR"},
    {"invalidResponse", "Invalid response from server"},
    {"invalidCSR", "Invalid CSR data"},
    {"storageError", "Failed to store CSR in keychain"},
    {"keySizeLimitExceeded", "Key size limit exceeded"},
}};

// at() throws std::out_of_range for a kind outside the thirteen rows.
const CaseText& caseText(CertError::Kind kind) { return kCases.at(static_cast<size_t>(kind)); }

}  // namespace

CertError::CertError(Kind kind, std::string description, std::exception_ptr underlying)
    : Error(std::move(description)), kind_(kind), underlying_(std::move(underlying)) {}

// A networkError built this way carries only "Network error: " with no suffix and no underlying
// error.
CertError::CertError(Kind kind) : CertError(kind, std::string(caseText(kind).description), nullptr) {}

CertError CertError::networkError(std::exception_ptr underlying) {
  // An underlying error whose text is "timed out" gives "Network error: timed out".
  std::string description = std::string(caseText(Kind::networkError).description) + platform::errorDescription(underlying, "unknown error");
  return CertError(Kind::networkError, std::move(description), std::move(underlying));
}

std::string_view CertError::caseName() const { return caseText(kind_).name; }

}  // namespace Quellora
