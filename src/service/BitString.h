#pragma once

#include "service/ASN1Encodable.h"

namespace Quellora {

// A BIT STRING of whole octets.
class BitString : public ASN1Encodable {
 public:
  explicit BitString(Bytes data);

  Bytes encode() const override;

  Bytes data;
};

}  // namespace Quellora
