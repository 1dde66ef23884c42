// libFuzzer entry over the BER length and TLV decoders. Any crash, sanitizer
// report or broken invariant (abort) is a finding.

#include <cstdlib>
#include <string_view>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/BerTlvRecord.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/TlvUtils.h"

namespace {

using Quellora::Bytes;
using Quellora::ByteView;
using Quellora::ZUDIvevaravIrarazError;
using Kind = ZUDIvevaravIrarazError::Kind;

void check(bool condition) {
  if (!condition) std::abort();
}

void fuzzLength(ByteView bytes) {
  try {
    // asn1Length returns the decoded length together with the number of bytes its field took.
    auto [length, fieldSize] = Quellora::asn1Length(bytes);
    // The length field takes one to three bytes and never reaches past the input.
    check(fieldSize >= 1 && fieldSize <= 3 && fieldSize <= bytes.size());
    // A one-byte field can hold only short-form lengths below 0x80; for example, 127 fits in the
    // byte 0x7F, while 128 needs the long form 0x81 0x80.
    check(fieldSize > 1 || length < 0x80);
    // Re-encoding the length with toAsn1Length and decoding it again must give back the same
    // length.
    check(Quellora::asn1Length(Quellora::toAsn1Length(length)).first == length);
  } catch (const ZUDIvevaravIrarazError& e) {
    check(e.kind() == Kind::CannotDecodeASN1Length);
  }
}

void fuzzRecords(ByteView bytes) {
  size_t at = 0;
  // Walks records one after another and stops at the first point where parse gives nothing.
  while (at < bytes.size()) {
    ByteView rest = bytes.subspan(at);
    auto record = Quellora::BerTlvRecord::parse(rest);
    if (!record) return;
    // A record takes more bytes than its tag alone and no more bytes than remain.
    check(record->encodedSize > record->tagSize && record->encodedSize <= rest.size());
    check(record->value.size() < record->encodedSize);
    // The value ends the record's encoding, so it starts at encodedSize minus the value size; for
    // example, a 5-byte record with a 3-byte value starts its value at offset 2.
    ByteView value = rest.subspan(record->encodedSize - record->value.size(), record->value.size());
    check(Bytes(value.begin(), value.end()) == record->value);
    // unwrapDO takes a one-byte tag, so only single-byte tags are checked against it, both on the
    // input and after a wrapDO round trip.
    if (record->tagSize == 1) {
      auto tag = static_cast<uint8_t>(record->tag);
      check(Quellora::unwrapDO(tag, rest) == record->value);
      check(Quellora::unwrapDO(tag, Quellora::wrapDO(tag, record->value)) == record->value);
    }
    // encodedSize is checked above to exceed tagSize, so each step moves forward at least one byte
    // and the loop ends.
    at += record->encodedSize;
  }
}

void fuzzUnwrap(ByteView bytes) {
  if (bytes.empty()) return;
  try {
    // The first byte is passed as the tag, so the input is read as a data object of its own tag.
    Bytes value = Quellora::unwrapDO(bytes[0], bytes);
    // The unwrapped value is always shorter than the whole object, because at least the tag byte
    // comes before it.
    check(value.size() < bytes.size());
  } catch (const ZUDIvevaravIrarazError& e) {
    check(e.kind() == Kind::InvalidASN1Value);
  }
}

void fuzzHexText(ByteView bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  try {
    Bytes decoded = Quellora::hexRepToBin(text);
    // The decoded size is half the text length rounded up; for example, "ABC" must give 2 bytes.
    check(decoded.size() == (text.size() + 1) / 2);
  } catch (const ZUDIvevaravIrarazError& e) {
    check(e.kind() == Kind::InvalidDataPassed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteView bytes(data, size);
  fuzzLength(bytes);
  fuzzRecords(bytes);
  fuzzUnwrap(bytes);
  fuzzHexText(bytes);
  return 0;
}
