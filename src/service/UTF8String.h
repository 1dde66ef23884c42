#pragma once

#include <string>

#include "service/ASN1Encodable.h"

namespace Quellora {

// A UTF8String; a string that is not valid UTF-8 fails with encodingFailed.
class UTF8String : public ASN1Encodable {
 public:
  explicit UTF8String(std::string string);

  Bytes encode() const override;

  std::string string;
};

}  // namespace Quellora
