#pragma once

#include <string>

#include "service/ASN1Encodable.h"

namespace Quellora {

// A PrintableString; only ASCII is checked, a character outside it fails with encodingFailed.
class PrintableString : public ASN1Encodable {
 public:
  explicit PrintableString(std::string string);

  Bytes encode() const override;

  std::string string;
};

}  // namespace Quellora
