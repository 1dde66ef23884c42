#pragma once

#include <string>

#include "service/ASN1Encodable.h"

namespace Quellora {

// An OBJECT IDENTIFIER given in dotted form.
class ObjectIdentifier : public ASN1Encodable {
 public:
  explicit ObjectIdentifier(std::string oid);

  Bytes encode() const override;

  std::string oid;
};

}  // namespace Quellora
