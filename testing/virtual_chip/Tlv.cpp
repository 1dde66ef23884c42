/*
 * Encodes and decodes BER-TLV objects. encode writes the tag with encodeTag, then the length field
 * from encodeLength, then the value. read parses one object at an offset and records its
 * encodedSize, which lets readAll step through consecutive objects and lets find search among
 * them. Parsing returns none, never a partial object, when a tag is longer than three bytes, a
 * length field is longer than three bytes, or a value runs past the data.
 */
#include "testing/virtual_chip/Tlv.h"

namespace Quellora::testing {

// The constructed bit lives in the first tag byte, so the tag is shifted down until only its
// leading byte remains; for 7F49 that is 7F, which has bit 0x20 set.
bool Tlv::constructed() const {
  uint32_t first = tag;
  while (first > 0xFF) first >>= 8;
  return (first & 0x20) != 0;
}

// Writes only the significant bytes of the tag, big-endian: 5F1F gives 5F 1F and 54 gives 54.
Bytes Tlv::encodeTag(uint32_t tag) {
  Bytes out;
  if (tag > 0xFFFF) out.push_back(static_cast<uint8_t>(tag >> 16));
  if (tag > 0xFF) out.push_back(static_cast<uint8_t>(tag >> 8));
  out.push_back(static_cast<uint8_t>(tag));
  return out;
}

// Uses the definite form: a length below 128 takes one byte, otherwise 81, 82 or 83 precedes one
// to three length bytes; 300 (0x12C) encodes as 82 01 2C.
Bytes Tlv::encodeLength(size_t length) {
  if (length < 0x80) return {static_cast<uint8_t>(length)};
  if (length <= 0xFF) return {0x81, static_cast<uint8_t>(length)};
  if (length <= 0xFFFF) return {0x82, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  return {0x83, static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length)};
}

Bytes Tlv::encode(uint32_t tag, const Bytes& value) {
  Bytes out = encodeTag(tag);
  Bytes len = encodeLength(value.size());
  out.insert(out.end(), len.begin(), len.end());
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

std::optional<Tlv> Tlv::read(const Bytes& data, size_t offset) {
  size_t pos = offset;
  if (pos >= data.size()) return std::nullopt;
  uint32_t tag = data[pos++];
  // Five low bits all set mean more tag bytes follow, and each following byte with bit 0x80 set
  // continues the tag. A third continuation byte is refused, so a tag is at most three bytes.
  if ((tag & 0x1F) == 0x1F) {
    for (int i = 0;; ++i) {
      if (pos >= data.size() || i == 2) return std::nullopt;
      uint8_t b = data[pos++];
      tag = (tag << 8) | b;
      if ((b & 0x80) == 0) break;
    }
  }
  if (pos >= data.size()) return std::nullopt;
  size_t length = data[pos++];
  // In the long form, the low seven bits count the length bytes (one to three), and that count is
  // checked against the bytes remaining before any are read.
  if (length >= 0x80) {
    size_t count = length & 0x7F;
    if (count == 0 || count > 3 || data.size() - pos < count) return std::nullopt;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | data[pos++];
  }
  // pos never exceeds data.size() at this point, so the subtraction cannot wrap.
  if (data.size() - pos < length) return std::nullopt;
  Tlv tlv;
  tlv.tag = tag;
  tlv.value.assign(data.begin() + static_cast<std::ptrdiff_t>(pos),
                   data.begin() + static_cast<std::ptrdiff_t>(pos + length));
  // Counted from offset so that readAll can add it to its position; for 54 01 05 it is 3.
  tlv.encodedSize = pos + length - offset;
  return tlv;
}

std::optional<std::vector<Tlv>> Tlv::readAll(const Bytes& data) {
  std::vector<Tlv> out;
  size_t pos = 0;
  // Empty data yields an empty list, not none.
  while (pos < data.size()) {
    auto tlv = read(data, pos);
    if (!tlv) return std::nullopt;
    pos += tlv->encodedSize;
    out.push_back(std::move(*tlv));
  }
  return out;
}

std::optional<Tlv> Tlv::find(const Bytes& data, uint32_t tag) {
  auto all = readAll(data);
  if (!all) return std::nullopt;
  for (auto& tlv : *all) {
    if (tlv.tag == tag) return tlv;
  }
  return std::nullopt;
}

}  // namespace Quellora::testing
