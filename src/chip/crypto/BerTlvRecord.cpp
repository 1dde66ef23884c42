/*
 * Reads one BER-TLV object from the start of a byte view in the order tag, length, value. Each
 * step checks the bytes left before reading, so a short or unsupported encoding yields no record.
 */
#include "chip/crypto/BerTlvRecord.h"

namespace Quellora {

namespace {
constexpr size_t kMaxTagSize = 4;
constexpr size_t kMaxLengthBytes = 4;
}  // namespace

std::optional<BerTlvRecord> BerTlvRecord::parse(ByteView bytes) {
  if (bytes.empty()) return std::nullopt;
  BerTlvRecord record;
  size_t at = 0;
  record.tag = bytes[at++];
  // Low five bits all set mark a multi-byte tag; further bytes are added while bit 8 is set, so 5F
  // 1F gives tag 0x5F1F with tagSize 2.
  if ((record.tag & 0x1F) == 0x1F) {
    bool more = true;
    while (more) {
      if (at == bytes.size() || at == kMaxTagSize) return std::nullopt;
      uint8_t b = bytes[at++];
      record.tag = record.tag << 8 | b;
      more = (b & 0x80) != 0;
    }
  }
  record.tagSize = at;

  if (at == bytes.size()) return std::nullopt;
  uint8_t first = bytes[at++];
  size_t length = first;
  // Long form: the low 7 bits count the length bytes, so 82 01 00 means 256; the indefinite form
  // 80 and more than 4 length bytes are refused.
  if (first & 0x80) {
    size_t count = first & 0x7F;
    if (count == 0 || count > kMaxLengthBytes || count > bytes.size() - at) return std::nullopt;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = length << 8 | bytes[at++];
  }
  // Compared with the bytes remaining rather than by adding, so a huge length cannot wrap around.
  if (length > bytes.size() - at) return std::nullopt;

  auto valueStart = bytes.begin() + static_cast<std::ptrdiff_t>(at);
  record.value.assign(valueStart, valueStart + static_cast<std::ptrdiff_t>(length));
  record.encodedSize = at + length;
  return record;
}

}  // namespace Quellora
