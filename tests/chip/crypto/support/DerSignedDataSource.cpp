/*
 * Extracts the parts of a PKCS#7/CMS SignedData from its DER bytes by walking nested TLV elements
 * by position. children splits an element's content into records with single-byte tags, and child
 * picks one of them by index. signedData and signerInfo locate the anchors that the getters start
 * from. Every getter reparses from der_ on each call, and only the public key is kept in key_
 * after the first success. A missing element, an unexpected tag or a failed parse raises
 * UnableToExtractSignedDataFromPKCS7.
 */
#include "tests/chip/crypto/support/DerSignedDataSource.h"

#include <openssl/objects.h>
#include <openssl/x509.h>

#include "chip/base/OpenSSLError.h"
#include "chip/crypto/BerTlvRecord.h"

namespace Quellora::testing {

namespace {
[[noreturn]] void invalid() {
  throw OpenSSLError(OpenSSLError::Kind::UnableToExtractSignedDataFromPKCS7, "Data in invalid format");
}
}  // namespace

DerSignedDataSource::DerSignedDataSource(Bytes der) : der_(std::move(der)) {}

std::vector<DerSignedDataSource::Element> DerSignedDataSource::children(const Element& parent) const {
  std::vector<Element> found;
  // For the root Element built in signedData, offset and header are 0 and the length is
  // der_.size(), so its children are the top-level elements.
  size_t offset = parent.offset + parent.headerLength;
  size_t end = offset + parent.length;
  while (offset < end) {
    auto record = BerTlvRecord::parse(ByteView(der_).subspan(offset, end - offset));
    // Element keeps the tag in one byte, so a multi-byte tag is refused rather than truncated.
    if (!record || record->tagSize != 1) invalid();
    // The header is whatever the record spent on tag and length field. For example, 0x30 0x82 0x01
    // 0x00 has encodedSize 260 and a value of 256 bytes, so the header is 4.
    size_t header = record->encodedSize - record->value.size();
    found.push_back({offset, header, record->value.size(), static_cast<uint8_t>(record->tag)});
    offset += record->encodedSize;
  }
  return found;
}

DerSignedDataSource::Element DerSignedDataSource::child(const Element& parent, size_t index) const {
  auto all = children(parent);
  if (index >= all.size()) invalid();
  return all[index];
}

DerSignedDataSource::Element DerSignedDataSource::signedData() const {
  Element document{0, 0, der_.size(), 0};
  // The first top-level element is the ContentInfo SEQUENCE, its child 1 is the [0] content
  // wrapper, and that wrapper's child 0 is the SignedData SEQUENCE.
  return child(child(child(document, 0), 1), 0);
}

DerSignedDataSource::Element DerSignedDataSource::signerInfo() const {
  auto parts = children(signedData());
  // signerInfos is taken as the last child of SignedData, because the certificates and CRLs that
  // may come before it are optional.
  if (parts.empty() || parts.back().tag != 0x31) invalid();
  return child(parts.back(), 0);
}

Bytes DerSignedDataSource::contentOf(const Element& element) const {
  auto begin = der_.begin() + static_cast<std::ptrdiff_t>(element.offset + element.headerLength);
  return Bytes(begin, begin + static_cast<std::ptrdiff_t>(element.length));
}

std::string DerSignedDataSource::objectName(const Element& element) const {
  // d2i_ASN1_OBJECT reads the whole element including its header. OBJ_obj2txt with flag 0 gives
  // OpenSSL's name for a known OID, or dotted digits otherwise, cut to fit the 128-byte buffer.
  const unsigned char* cursor = der_.data() + element.offset;
  openssl::Asn1Object object(
      d2i_ASN1_OBJECT(nullptr, &cursor, static_cast<long>(element.headerLength + element.length)));
  if (!object) invalid();
  char name[128] = {};
  OBJ_obj2txt(name, sizeof name, object.get(), 0);
  return name;
}

Bytes DerSignedDataSource::getEncapsulatedContent() {
  // SignedData child 2 is encapContentInfo, its child 1 is the [0] wrapper, and that wrapper's
  // first child is the OCTET STRING whose content is returned.
  return contentOf(child(child(child(signedData(), 2), 1), 0));
}

std::string DerSignedDataSource::getEncapsulatedContentDigestAlgorithm() {
  // SignedData child 1 is the digestAlgorithms SET, and the OID of its first AlgorithmIdentifier
  // is named.
  return objectName(child(child(child(signedData(), 1), 0), 0));
}

DerSignedDataSource::Element DerSignedDataSource::signedAttributesElement() const {
  // Signed attributes sit at index 3 of SignerInfo, after version, sid and digestAlgorithm. Any
  // other tag there means they are absent.
  Element attributes = child(signerInfo(), 3);
  if (attributes.tag != 0xA0) invalid();
  return attributes;
}

Bytes DerSignedDataSource::getSignedAttributes() {
  Element attributes = signedAttributesElement();
  auto begin = der_.begin() + static_cast<std::ptrdiff_t>(attributes.offset);
  Bytes bytes(begin, begin + static_cast<std::ptrdiff_t>(attributes.headerLength + attributes.length));
  // The signature is computed over the attributes encoded as a SET, so the implicit [0] tag byte
  // is replaced with 0x31.
  bytes[0] = 0x31;
  return bytes;
}

Bytes DerSignedDataSource::getMessageDigestFromSignedAttributes() {
  for (const Element& attribute : children(signedAttributesElement())) {
    if (objectName(child(attribute, 0)) == "messageDigest") return contentOf(child(child(attribute, 1), 0));
  }
  throw OpenSSLError(OpenSSLError::Kind::UnableToExtractSignedDataFromPKCS7, "No messageDigest Returned");
}

// Indexes 4 and 5 hold signatureAlgorithm and signature only when signed attributes occupy index
// 3.
Bytes DerSignedDataSource::getSignature() { return contentOf(child(signerInfo(), 5)); }

std::string DerSignedDataSource::getSignatureAlgorithm() { return objectName(child(child(signerInfo(), 4), 0)); }

EVP_PKEY* DerSignedDataSource::getPublicKey() {
  if (key_) return key_.get();
  // SignedData child 3 is the [0] certificates field, and the first certificate there supplies the
  // key.
  Element certificates = child(signedData(), 3);
  if (certificates.tag != 0xA0) invalid();
  Element first = child(certificates, 0);
  const unsigned char* cursor = der_.data() + first.offset;
  openssl::Certificate certificate(d2i_X509(nullptr, &cursor, static_cast<long>(first.headerLength + first.length)));
  if (!certificate) invalid();
  // X509_get_pubkey returns its own reference, so key_ keeps the key after the temporary
  // certificate is freed.
  key_.reset(X509_get_pubkey(certificate.get()));
  if (!key_) throw OpenSSLError(OpenSSLError::Kind::UnableToExtractSignedDataFromPKCS7, "Unable to get public key");
  return key_.get();
}

}  // namespace Quellora::testing
