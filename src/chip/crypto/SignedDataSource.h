#pragma once

#include <string>

#include "quellora/Bytes.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace Quellora {

// The parts of a document security object (a CMS SignedData) that the
// step-by-step signature check reads. Each getter raises the record's own error
// when its part is missing or malformed.
class SignedDataSource {
 public:
  virtual ~SignedDataSource() = default;

  // The DER ContentInfo the parts come from.
  virtual const Bytes& pkcs7CertificateData() const = 0;
  // The eContent bytes (the LDS security object).
  virtual Bytes getEncapsulatedContent() = 0;
  // OpenSSL's name of the first digest algorithm of the SignedData ("sha256").
  virtual std::string getEncapsulatedContentDigestAlgorithm() = 0;
  // The first SignerInfo's signed attributes, re-tagged as SET OF (31).
  virtual Bytes getSignedAttributes() = 0;
  virtual Bytes getMessageDigestFromSignedAttributes() = 0;
  virtual Bytes getSignature() = 0;
  // OpenSSL's name of the first SignerInfo's signature algorithm.
  virtual std::string getSignatureAlgorithm() = 0;
  // The signer's public key, owned by the source.
  virtual EVP_PKEY* getPublicKey() = 0;
};

}  // namespace Quellora
