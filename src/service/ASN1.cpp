/*
 * Encodes one ASN.1 element with a low tag number as its identifier octet, a DER length and its
 * already-encoded contents; the one-argument constructor makes a universal constructed SEQUENCE.
 */
#include "service/ASN1.h"

#include <utility>

#include "service/ASN1Tag.h"
#include "service/DER.h"

namespace Quellora {

ASN1::ASN1(ASN1TagClass cls, uint8_t number, bool isConstructed, Bytes contents)
    : tagClass(cls), tagNumber(number), constructed(isConstructed), data(std::move(contents)) {}

// ASN1Tag::sequence is the whole octet 0x30, but encode() keeps only its low five bits (0x10) and
// the constructed flag adds 0x20 back, giving 0x30 again.
ASN1::ASN1(Bytes contents) : ASN1(ASN1TagClass::universal, ASN1Tag::sequence, true, std::move(contents)) {}

Bytes ASN1::encode() const {
  // For example, contextSpecific (0x80) with constructed set and tag number 0 gives the identifier
  // octet 0xA0.
  const uint8_t identifier = rawValue(tagClass) | (constructed ? 0x20 : 0x00) | (tagNumber & 0x1F);
  Bytes out{identifier};
  const Bytes length = DER::encodeLength(data.size());
  out.insert(out.end(), length.begin(), length.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace Quellora
