/*
 * Maps each ASN1Error kind to its case name, which becomes the error's what() text; the lookup
 * indexes a table that must keep the enum's declaration order.
 */
#include "service/ASN1Error.h"

#include <array>
#include <string>

namespace Quellora {

namespace {
constexpr std::array<std::string_view, 11> kCaseNames{
    "invalidOID",       "invalidLength",         "encodingFailed",
    "invalidData",      "signatureFailure",      "publicKeyError",
    "csrVerificationFailed", "invalidSignatureAlgorithm", "invalidPEMFormat",
    "invalidBase64",    "csrGenerationFailed",
};
}  // namespace

ASN1Error::ASN1Error(Kind kind) : Error(std::string(caseName(kind))), kind_(kind) {}

// at() throws std::out_of_range for a value outside the eleven listed cases.
std::string_view ASN1Error::caseName(Kind kind) { return kCaseNames.at(static_cast<size_t>(kind)); }

}  // namespace Quellora
