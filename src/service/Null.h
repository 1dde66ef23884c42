/*
 * A contentless ASN.1 value whose encode() gives its DER form.
 */
#pragma once

#include "service/ASN1Encodable.h"

namespace Quellora {

// NULL: 05 00.
class Null : public ASN1Encodable {
 public:
  Bytes encode() const override;
};

}  // namespace Quellora
