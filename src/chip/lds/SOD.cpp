/*
 * Reads the fields of a CMS SignedData out of the data group body by walking the ASN.1 tree that
 * SimpleASN1DumpParser builds from it. The constructor parses body() into asn1_ and keeps the same
 * bytes in pkcs7CertificateData_, so every item's pos and lengths index into that copy and
 * elementBytes can cut raw DER slices from it. The private walkers signedData, signerInfo and
 * signedAttributes find nested elements by tag and position, and the public getters build on them.
 * Certificates and the public key are decoded on first request and cached.
 */
#include "chip/lds/SOD.h"

#include <openssl/x509.h>

#include "chip/base/OpenSSLError.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/lds/SimpleASN1DumpParser.h"

namespace Quellora {

namespace {
// Every failure in this file goes through here, so callers only ever see
// UnableToExtractSignedDataFromPKCS7 with a reason text.
[[noreturn]] void fail(std::string reason) {
  throw OpenSSLError(OpenSSLError::Kind::UnableToExtractSignedDataFromPKCS7, std::move(reason));
}

[[noreturn]] void invalidFormat() { fail("Data in invalid format"); }

// A null child, as getChild can return, counts as a mismatch, so callers need no separate null
// check.
bool hasType(const ASN1Item* item, const std::string& type) { return item != nullptr && item->type() == type; }

const ASN1Item& child(const ASN1Item& parent, int64_t index, const std::string& type) {
  const ASN1Item* item = parent.getChild(index);
  if (!hasType(item, type)) invalidFormat();
  return *item;
}

// The first child from index `from` on with the given type.
const ASN1Item* findChild(const ASN1Item& parent, int64_t from, const std::string& type) {
  for (int64_t i = from; i < parent.getNumberOfChildren(); ++i) {
    if (hasType(parent.getChild(i), type)) return parent.getChild(i);
  }
  return nullptr;
}

// The OID value of an AlgorithmIdentifier.
const std::string& algorithmName(const ASN1Item& algorithmIdentifier) {
  return child(algorithmIdentifier, 0, "OBJECT").value();
}
}  // namespace

// The tree is built from body(), and the same bytes are stored right after, so item positions and
// pkcs7CertificateData_ agree.
SOD::SOD(Bytes data) : DataGroup(std::move(data)) {
  parse(this->data());
  pkcs7CertificateData_ = body();
}

void SOD::parse(const Bytes& /*data*/) { asn1_ = SimpleASN1DumpParser().parse(body()); }

// ContentInfo { contentType, [0] { SignedData } }
const ASN1Item& SOD::signedData() const {
  const ASN1Item& content = child(*asn1_, 1, "cont [ 0 ]");
  return child(content, 0, "SEQUENCE");
}

// SignedData { version, digestAlgorithms SET, encapContentInfo, [0] certificates
// OPTIONAL, [1] crls OPTIONAL, signerInfos SET }: the signer infos are the
// last element.
const ASN1Item& SOD::signerInfo() const {
  const ASN1Item& data = signedData();
  int64_t count = data.getNumberOfChildren();
  // Version, digestAlgorithms, encapContentInfo and signerInfos make four children at least; fewer
  // cannot hold a signer.
  if (count < 4) invalidFormat();
  const ASN1Item& signerInfos = child(data, count - 1, "SET");
  // Only the first SignerInfo of the set is used.
  return child(signerInfos, 0, "SEQUENCE");
}

// SignerInfo { version, sid, digestAlgorithm, [0] signedAttrs, ... }. The sid
// may itself be [0] (subjectKeyIdentifier), so the search starts after it.
const ASN1Item& SOD::signedAttributes() const {
  // With sid as an issuerAndSerialNumber SEQUENCE at 1 and digestAlgorithm at 2, the signed
  // attributes sit at index 3; a primitive [0] is rejected.
  const ASN1Item* attributes = findChild(signerInfo(), 3, "cont [ 0 ]");
  if (attributes == nullptr || attributes->itemType() != "cons") invalidFormat();
  return *attributes;
}

Bytes SOD::elementBytes(const ASN1Item& item, bool withHeader) const {
  // Example: pos 10, headerLen 2, length 5 gives bytes 10 to 17 with the header and 12 to 17
  // without.
  int64_t start = withHeader ? item.pos() : item.pos() + item.headerLen();
  int64_t end = item.pos() + item.headerLen() + item.length();
  if (start < 0 || end < start || static_cast<uint64_t>(end) > pkcs7CertificateData_.size()) invalidFormat();
  return Bytes(pkcs7CertificateData_.begin() + start, pkcs7CertificateData_.begin() + end);
}

std::optional<Bytes> SOD::octetString(const ASN1Item& item) const {
  // A prefix test, so the "OCTET STRING      [HEX DUMP]" type of non-printable content also
  // matches; the bytes come from the DER, not from the printed value.
  if (item.itemType() != "prim" || item.type().rfind("OCTET STRING", 0) != 0) return std::nullopt;
  return elementBytes(item, false);
}

// encapContentInfo { eContentType, [0] { eContent OCTET STRING } }
Bytes SOD::getEncapsulatedContent() {
  // encapContentInfo is the first SEQUENCE from index 2 on; an eContent that is not a primitive
  // OCTET STRING ends in "noDataReturned".
  const ASN1Item* encapContentInfo = findChild(signedData(), 2, "SEQUENCE");
  if (encapContentInfo == nullptr) invalidFormat();
  const ASN1Item* wrapper = encapContentInfo->getChild(1);
  if (wrapper == nullptr || wrapper->getChild(0) == nullptr) invalidFormat();
  auto content = octetString(*wrapper->getChild(0));
  if (!content) fail("noDataReturned");
  return *content;
}

std::string SOD::getEncapsulatedContentDigestAlgorithm() {
  const ASN1Item& digestAlgorithms = child(signedData(), 1, "SET");
  // Only the first algorithm of the set is returned, as the name the parser printed for its OID.
  return algorithmName(child(digestAlgorithms, 0, "SEQUENCE"));
}

Bytes SOD::getSignedAttributes() {
  // The tag and length are part of the signed input, so the slice keeps its header; only the tag
  // byte changes, the length bytes stay valid.
  Bytes attributes = elementBytes(signedAttributes(), true);
  attributes[0] = 0x31;  // signed as SET OF, not as the implicit [0]
  return attributes;
}

// Attribute { attrType OBJECT, attrValues SET { value } }; the last
// messageDigest attribute with an OCTET STRING value wins.
Bytes SOD::getMessageDigestFromSignedAttributes() {
  const ASN1Item& attributes = signedAttributes();
  std::optional<Bytes> digest;
  for (int64_t i = 0; i < attributes.getNumberOfChildren(); ++i) {
    const ASN1Item* attribute = attributes.getChild(i);
    const ASN1Item* type = attribute->getChild(0);
    const ASN1Item* values = attribute->getChild(1);
    if (!hasType(type, "OBJECT") || type->value() != "messageDigest" || values == nullptr) continue;
    if (const ASN1Item* value = values->getChild(0)) {
      if (auto bytes = octetString(*value)) digest = std::move(bytes);
    }
  }
  if (!digest) fail("No messageDigest Returned");
  return *digest;
}

// SignerInfo { ..., signatureAlgorithm SEQUENCE, signature OCTET STRING, ... }
Bytes SOD::getSignature() {
  const ASN1Item& signer = signerInfo();
  // The search starts after signedAttrs, so the first primitive OCTET STRING found is the
  // signature, e.g. at index 5 after signatureAlgorithm at 4.
  for (int64_t i = 4; i < signer.getNumberOfChildren(); ++i) {
    if (auto signature = octetString(*signer.getChild(i))) return *signature;
  }
  fail("noDataReturned");
}

std::string SOD::getSignatureAlgorithm() {
  const ASN1Item& signer = signerInfo();
  for (int64_t i = 4; i < signer.getNumberOfChildren(); ++i) {
    // The element right before the signature must be the signatureAlgorithm SEQUENCE, else the
    // data is rejected.
    if (octetString(*signer.getChild(i))) return algorithmName(child(signer, i - 1, "SEQUENCE"));
  }
  invalidFormat();
}

const std::vector<std::shared_ptr<X509Wrapper>>& SOD::certificates() {
  // A throwing decode leaves certificates_ empty, so a later call tries again.
  if (!certificates_) certificates_ = OpenSSLUtils::getX509CertificatesFromPKCS7(pkcs7CertificateData_);
  return *certificates_;
}

EVP_PKEY* SOD::getPublicKey() {
  if (pubKey_) return pubKey_.get();
  const auto& signers = certificates();
  if (signers.empty()) fail("Unable to get public key");
  // X509_get_pubkey returns a new reference; pubKey_ owns it, and callers must not free the
  // pointer.
  pubKey_.reset(X509_get_pubkey(signers.front()->cert()));
  if (!pubKey_) fail("Unable to get public key");
  return pubKey_.get();
}

}  // namespace Quellora
