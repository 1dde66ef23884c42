#pragma once

#include <string>

#include "quellora/Error.h"

namespace Quellora {

// Failures of the certificate and signature checks of the document's signed
// data; each carries a reason. what() is the localized description.
class OpenSSLError : public Error {
 public:
  enum class Kind {
    UnableToGetX509CertificateFromPKCS7,
    UnableToVerifyX509CertificateForSOD,
    VerifyAndReturnSODEncapsulatedData,
    UnableToReadECPublicKey,
    UnableToExtractSignedDataFromPKCS7,
    VerifySignedAttributes,
    UnableToParseASN1,
    UnableToDecryptRSASignature,
  };

  OpenSSLError(Kind kind, std::string reason);

  Kind kind() const { return kind_; }
  const std::string& reason() const { return reason_; }
  std::string errorDescription() const { return what(); }

 private:
  Kind kind_;
  std::string reason_;
};

}  // namespace Quellora
