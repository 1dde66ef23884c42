/*
 * Keeps the text exactly as given and checks it only when encode() runs, so construction never
 * throws.
 */
#include "service/PrintableString.h"

#include <algorithm>
#include <utility>

#include "service/ASN1Error.h"
#include "service/DER.h"

namespace Quellora {

PrintableString::PrintableString(std::string text) : string(std::move(text)) {}

Bytes PrintableString::encode() const {
  // The cast to uint8_t makes bytes of 0x80 and above fail the check, for example a UTF-8 lead
  // byte 0xC3, instead of being read as negative chars.
  const bool ascii = std::all_of(string.begin(), string.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (!ascii) throw ASN1Error(ASN1Error::Kind::encodingFailed);
  return DER::encodePrintableString(Bytes(string.begin(), string.end()));
}

}  // namespace Quellora
