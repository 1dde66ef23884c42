#pragma once

#include <vector>

#include "service/ASN1Encodable.h"

namespace Quellora {

// A SET (in the given order, not sorted) of the encodings of its elements.
class ASNSet : public ASN1Encodable {
 public:
  explicit ASNSet(std::vector<ASN1Element> elements);

  Bytes encode() const override;

  std::vector<ASN1Element> elements;
};

}  // namespace Quellora
