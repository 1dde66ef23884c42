/*
 * Encodes a SEQUENCE by joining each element's complete encoding, in order, and wrapping the
 * result with DER::encodeSequence.
 */
#include "service/ASNSequence.h"

#include <utility>

#include "service/DER.h"

namespace Quellora {

ASNSequence::ASNSequence(std::vector<ASN1Element> items) : elements(std::move(items)) {}

Bytes ASNSequence::encode() const {
  Bytes contents;
  for (const auto& element : elements) {
    // An element whose encode() throws aborts the whole sequence.
    const Bytes encoded = element->encode();
    contents.insert(contents.end(), encoded.begin(), encoded.end());
  }
  return DER::encodeSequence(contents);
}

}  // namespace Quellora
