#pragma once

#include <cstddef>
#include <vector>

#include "chip/crypto/OpenSslHandles.h"
#include "chip/crypto/SignedDataSource.h"

namespace Quellora::testing {

// A signed-data source read straight from the DER of a ContentInfo, for the
// signature checks' tests. Raises UnableToExtractSignedDataFromPKCS7
// "Data in invalid format" for a structure it cannot walk.
class DerSignedDataSource : public SignedDataSource {
 public:
  // One element: where it starts, its header and content lengths, its tag byte.
  struct Element {
    size_t offset = 0;
    size_t headerLength = 0;
    size_t length = 0;
    uint8_t tag = 0;
  };

  explicit DerSignedDataSource(Bytes der);

  const Bytes& pkcs7CertificateData() const override { return der_; }
  Bytes getEncapsulatedContent() override;
  std::string getEncapsulatedContentDigestAlgorithm() override;
  Bytes getSignedAttributes() override;
  Bytes getMessageDigestFromSignedAttributes() override;
  Bytes getSignature() override;
  std::string getSignatureAlgorithm() override;
  EVP_PKEY* getPublicKey() override;

  // The [0] signed attributes element of the first SignerInfo, as in the DER.
  Element signedAttributesElement() const;

 private:
  std::vector<Element> children(const Element& parent) const;
  Element child(const Element& parent, size_t index) const;
  Element signedData() const;
  Element signerInfo() const;
  Bytes contentOf(const Element& element) const;
  std::string objectName(const Element& element) const;

  Bytes der_;
  openssl::Key key_;
};

}  // namespace Quellora::testing
