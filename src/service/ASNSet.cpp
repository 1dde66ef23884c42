/*
 * Encodes a SET by joining each element's complete encoding in the given order and wrapping the
 * result with DER::encodeSet.
 */
#include "service/ASNSet.h"

#include <utility>

#include "service/DER.h"

namespace Quellora {

ASNSet::ASNSet(std::vector<ASN1Element> items) : elements(std::move(items)) {}

Bytes ASNSet::encode() const {
  Bytes contents;
  for (const auto& element : elements) {
    const Bytes encoded = element->encode();
    contents.insert(contents.end(), encoded.begin(), encoded.end());
  }
  return DER::encodeSet(contents);
}

}  // namespace Quellora
