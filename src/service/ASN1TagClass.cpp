/*
 * Converts tag classes to and from the class bits of an identifier octet.
 */
#include "service/ASN1TagClass.h"

namespace Quellora {

uint8_t rawValue(ASN1TagClass tagClass) { return static_cast<uint8_t>(tagClass); }

template <>
std::optional<ASN1TagClass> fromRawValue<ASN1TagClass>(int64_t raw) {
  // Only the exact values 0x00, 0x40, 0x80 and 0xC0 match, so a whole identifier octet such as
  // 0xA0 gives nullopt.
  for (auto tagClass : {ASN1TagClass::universal, ASN1TagClass::application, ASN1TagClass::contextSpecific,
                        ASN1TagClass::privateUse}) {
    if (rawValue(tagClass) == raw) return tagClass;
  }
  return std::nullopt;
}

}  // namespace Quellora
