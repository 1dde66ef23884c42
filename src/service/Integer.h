/*
 * An ASN.1 INTEGER over a uint32_t, which cannot hold a negative value, encoded through DER.
 */
#pragma once

#include <cstdint>

#include "service/ASN1Encodable.h"

namespace Quellora {

// A non-negative INTEGER.
class Integer : public ASN1Encodable {
 public:
  // Explicit, so a bare number does not convert to an Integer by accident.
  explicit Integer(uint32_t number) : value(number) {}

  Bytes encode() const override;

  // Public and mutable; encode reads it at call time.
  uint32_t value;
};

}  // namespace Quellora
