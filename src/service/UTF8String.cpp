/*
 * Rejects text that is not valid UTF-8 with an encodingFailed error, then wraps the string's raw
 * bytes as a DER UTF8String.
 */
#include "service/UTF8String.h"

#include <utility>

#include "sdk/Utf8.h"
#include "service/ASN1Error.h"
#include "service/DER.h"

namespace Quellora {

UTF8String::UTF8String(std::string text) : string(std::move(text)) {}

Bytes UTF8String::encode() const {
  if (!Utf8::isValid(string)) throw ASN1Error(ASN1Error::Kind::encodingFailed);
  return DER::encodeUtf8String(Bytes(string.begin(), string.end()));
}

}  // namespace Quellora
