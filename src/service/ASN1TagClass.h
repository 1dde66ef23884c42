#pragma once

#include <cstdint>

#include "quellora/RawValue.h"

namespace Quellora {

// The class bits of an identifier octet.
enum class ASN1TagClass : uint8_t {
  universal = 0x00,
  application = 0x40,
  contextSpecific = 0x80,
  privateUse = 0xC0,
};

uint8_t rawValue(ASN1TagClass tagClass);

template <>
std::optional<ASN1TagClass> fromRawValue<ASN1TagClass>(int64_t raw);

}  // namespace Quellora
