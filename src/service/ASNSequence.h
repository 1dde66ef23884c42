#pragma once

#include <vector>

#include "service/ASN1Encodable.h"

namespace Quellora {

// A SEQUENCE of the encodings of its elements.
class ASNSequence : public ASN1Encodable {
 public:
  explicit ASNSequence(std::vector<ASN1Element> elements);

  Bytes encode() const override;

  std::vector<ASN1Element> elements;
};

}  // namespace Quellora
