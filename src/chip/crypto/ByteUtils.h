#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chip/base/LogArgument.h"
#include "chip/crypto/ByteView.h"
#include "quellora/Bytes.h"

// Byte, integer and hex conversions of the chip dialogue. Integers are big-endian.
// Inputs outside a function's domain raise ZUDIvevaravIrarazError::InvalidDataPassed.
namespace Quellora {

// Upper-case hex without separators ("0AFF"); asArray: "[0x0a, 0xff, ]".
std::string binToHexRep(ByteView bytes, bool asArray = false);
// Two upper-case hex digits.
std::string binToHexRep(uint8_t byte);
// A log argument that shows `bytes` as binToHexRep does, made only when the line is written.
LogArgument hexArgument(ByteView bytes, bool asArray = false);
// Unsigned decimal byte values in brackets: "[18, 0, 255]".
std::string decimalList(ByteView bytes);
// A log argument that shows `bytes` as decimalList does, made only when the line is written.
LogArgument decimalArgument(ByteView bytes);

// Two digits per byte, either case; a lone last digit gives a byte 0-F ("123" is 12 03).
Bytes hexRepToBin(std::string_view hex);

// One byte (pad 2) or two bytes big-endian (any other pad); the value must fit.
Bytes intToBin(int64_t value, int pad = 2);

int64_t binToHex(uint8_t byte);
// Big-endian unsigned value of 1 or more bytes; it must fit in 64 bits.
uint64_t binToHex(ByteView bytes);
// The same as a signed value; it must be below 2^63.
int64_t binToInt(ByteView bytes);

// 0 gives 00; anything else its 8 bytes big-endian, leading zero bytes dropped with removePadding.
Bytes intToBytes(int64_t val, bool removePadding);

// first[i] XOR second[i] for each byte of first; second must be at least as long.
Bytes xorBytes(ByteView first, ByteView second);

// `count` bytes from the system's cryptographically secure generator.
Bytes generateRandomUInt8Array(size_t count);

// ISO/IEC 9797-1 padding method 2: 80, then 00 up to a multiple of blockSize (> 0).
Bytes pad(ByteView bytes, size_t blockSize);
// The same padding appended to `bytes` itself.
void padInPlace(Bytes& bytes, size_t blockSize);
// Removes that padding: trailing 00 bytes and the 80 before them. Input without
// an 80 before its trailing zeros comes back unchanged; empty or all-zero input is refused.
Bytes unpad(ByteView bytes);

// DER of a dotted numeric OID (OpenSSLUtils::asn1EncodeOID); with replaceTag
// the tag 06 becomes the context tag 80. Empty for any other text.
Bytes oidToBytes(std::string_view oid, bool replaceTag);

}  // namespace Quellora
