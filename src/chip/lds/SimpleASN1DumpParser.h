#pragma once

#include <memory>

#include "chip/crypto/ByteView.h"
#include "chip/lds/ASN1Item.h"

namespace Quellora {

// Builds the ASN1Item tree of DER bytes, the elements named and valued as
// OpenSSL's ASN.1 dump prints them. Strict: exactly one top-level element,
// definite lengths only, every element inside its parent, no trailing bytes.
class SimpleASN1DumpParser {
 public:
  static constexpr int kMaxDepth = 128;

  // Raises OpenSSLError UnableToParseASN1 "Failed to parse ASN1 Data".
  std::unique_ptr<ASN1Item> parse(ByteView data) const;
};

}  // namespace Quellora
