#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "quellora/Error.h"

namespace Quellora {

// Failure of the DER encoder and of the certification-request builder.
// Values compare and hash by their case; what() is the case name.
class ASN1Error : public Error {
 public:
  enum class Kind {
    invalidOID,
    invalidLength,
    encodingFailed,
    invalidData,
    signatureFailure,
    publicKeyError,
    csrVerificationFailed,
    invalidSignatureAlgorithm,
    invalidPEMFormat,
    invalidBase64,
    csrGenerationFailed,
  };

  explicit ASN1Error(Kind kind);

  Kind kind() const { return kind_; }
  static std::string_view caseName(Kind kind);

  friend bool operator==(const ASN1Error& a, const ASN1Error& b) { return a.kind_ == b.kind_; }

 private:
  Kind kind_;
};

}  // namespace Quellora

template <>
struct std::hash<Quellora::ASN1Error> {
  size_t operator()(const Quellora::ASN1Error& error) const noexcept {
    return std::hash<Quellora::ASN1Error::Kind>{}(error.kind());
  }
};
