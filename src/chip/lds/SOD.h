#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chip/crypto/KeyHandle.h"
#include "chip/crypto/X509Wrapper.h"
#include "chip/crypto/SignedDataSource.h"
#include "chip/lds/ASN1Item.h"
#include "chip/lds/DataGroup.h"

namespace Quellora {

// EF.SOD: the document security object, a CMS SignedData over the LDS
// security object. The accessors find the SignedData and SignerInfo fields by
// their tags, so the optional certificates and crls fields may be present or
// not. Every accessor failure is OpenSSLError UnableToExtractSignedDataFromPKCS7.
class SOD : public DataGroup, public SignedDataSource {
 public:
  // Raises the DataGroup errors, or OpenSSLError UnableToParseASN1 when the
  // body is no single DER element.
  explicit SOD(Bytes data);

  DataGroupId datagroupType() const override { return DataGroupId::SOD; }

  const Bytes& pkcs7CertificateData() const override { return pkcs7CertificateData_; }
  const ASN1Item& asn1() const { return *asn1_; }

  Bytes getEncapsulatedContent() override;
  std::string getEncapsulatedContentDigestAlgorithm() override;
  Bytes getSignedAttributes() override;
  Bytes getMessageDigestFromSignedAttributes() override;
  Bytes getSignature() override;
  std::string getSignatureAlgorithm() override;
  // The key of the first certificate of the SignedData; cached, owned by the record.
  EVP_PKEY* getPublicKey() override;
  // The certificates of the SignedData in their order, decoded on first use and
  // kept; raises OpenSSLError UnableToGetX509CertificateFromPKCS7 when they cannot be read.
  const std::vector<std::shared_ptr<X509Wrapper>>& certificates();

 protected:
  void parse(const Bytes& data) override;

 private:
  const ASN1Item& signedData() const;
  const ASN1Item& signerInfo() const;
  const ASN1Item& signedAttributes() const;
  // The content bytes of a primitive OCTET STRING element; none for another type.
  std::optional<Bytes> octetString(const ASN1Item& item) const;
  Bytes elementBytes(const ASN1Item& item, bool withHeader) const;

  Bytes pkcs7CertificateData_;
  std::unique_ptr<ASN1Item> asn1_;
  KeyHandle pubKey_;
  std::optional<std::vector<std::shared_ptr<X509Wrapper>>> certificates_;
};

}  // namespace Quellora
