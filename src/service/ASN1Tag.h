#pragma once

#include <cstdint>

// Identifier octets of the universal types the encoder writes; SEQUENCE and SET
// already carry the constructed bit.
namespace Quellora::ASN1Tag {

inline constexpr uint8_t sequence = 0x30;
inline constexpr uint8_t set = 0x31;
inline constexpr uint8_t integer = 0x02;
inline constexpr uint8_t bitString = 0x03;
inline constexpr uint8_t null = 0x05;
inline constexpr uint8_t objectID = 0x06;
inline constexpr uint8_t utf8String = 0x0C;
inline constexpr uint8_t printableString = 0x13;

}  // namespace Quellora::ASN1Tag
