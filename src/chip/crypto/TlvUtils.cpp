/*
 * Reads and writes BER length fields and data objects with one-byte tags, raising
 * ZUDIvevaravIrarazError on input they cannot handle. wrapDO builds on the length encoders, and
 * unwrapDO on BerTlvRecord::parse.
 */
#include "chip/crypto/TlvUtils.h"

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/BerTlvRecord.h"

namespace Quellora {

namespace {
using Kind = ZUDIvevaravIrarazError::Kind;

// Long form with as many length bytes as the value needs.
Bytes longBerLength(size_t length) {
  Bytes digits;
  // Bytes are prepended, so the most significant comes first: 300 (0x012C) gives 01 2C, and the
  // next line prefixes 82.
  for (size_t rest = length; rest > 0; rest >>= 8) digits.insert(digits.begin(), static_cast<uint8_t>(rest & 0xFF));
  digits.insert(digits.begin(), static_cast<uint8_t>(0x80 | digits.size()));
  return digits;
}
}  // namespace

std::pair<size_t, size_t> asn1Length(ByteView bytes) {
  if (bytes.empty()) throw ZUDIvevaravIrarazError(Kind::CannotDecodeASN1Length);
  uint8_t first = bytes[0];
  // 0x80 (indefinite length) and 83 or above fall through and raise; for example 82 01 2C gives
  // (300, 3).
  if (first < 0x80) return {first, 1};
  if (first == 0x81 && bytes.size() >= 2) return {bytes[1], 2};
  if (first == 0x82 && bytes.size() >= 3) return {static_cast<size_t>(bytes[1]) << 8 | bytes[2], 3};
  throw ZUDIvevaravIrarazError(Kind::CannotDecodeASN1Length);
}

Bytes toAsn1Length(size_t length) {
  if (length > 0xFFFF) throw ZUDIvevaravIrarazError(Kind::InvalidASN1Value);
  return length < 0x80 ? Bytes{static_cast<uint8_t>(length)} : longBerLength(length);
}

Bytes wrapDO(uint8_t b, ByteView arr) {
  Bytes encoded{b};
  // Above 65535 wrapDO skips toAsn1Length's limit, so it never raises for a large value.
  Bytes length = arr.size() <= 0xFFFF ? toAsn1Length(arr.size()) : longBerLength(arr.size());
  encoded.insert(encoded.end(), length.begin(), length.end());
  encoded.insert(encoded.end(), arr.begin(), arr.end());
  return encoded;
}

Bytes unwrapDO(uint8_t tag, ByteView wrappedData) {
  auto record = BerTlvRecord::parse(wrappedData);
  // Parse failure, a multi-byte tag or any other tag all raise the same error.
  if (!record || record->tagSize != 1 || record->tag != tag) throw ZUDIvevaravIrarazError(Kind::InvalidASN1Value);
  return std::move(record->value);
}

}  // namespace Quellora
