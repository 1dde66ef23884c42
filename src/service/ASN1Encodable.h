#pragma once

#include <memory>

#include "quellora/Bytes.h"

namespace Quellora {

// A value of the ASN.1 tree; encode() gives its complete DER (identifier,
// length, contents) or throws ASN1Error.
class ASN1Encodable {
 public:
  virtual ~ASN1Encodable() = default;
  virtual Bytes encode() const = 0;
};

// An element of a SEQUENCE or SET.
using ASN1Element = std::shared_ptr<const ASN1Encodable>;

}  // namespace Quellora
