#pragma once

#include <cstdint>

#include "service/ASN1Encodable.h"
#include "service/ASN1TagClass.h"

namespace Quellora {

// An element with any low tag number around finished contents.
class ASN1 : public ASN1Encodable {
 public:
  ASN1(ASN1TagClass tagClass, uint8_t tagNumber, bool constructed, Bytes data);
  // A universal constructed SEQUENCE around finished contents.
  explicit ASN1(Bytes data);

  Bytes encode() const override;

  ASN1TagClass tagClass;
  uint8_t tagNumber;  // only its low five bits reach the identifier octet
  bool constructed;
  Bytes data;
};

}  // namespace Quellora
