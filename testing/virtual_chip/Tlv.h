#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "quellora/Bytes.h"

namespace Quellora::testing {

// One BER-TLV data object: tags of up to three bytes, definite lengths up to 82 xx xx.
struct Tlv {
  uint32_t tag = 0;
  Bytes value;
  size_t encodedSize = 0;  // tag, length field and value
  bool constructed() const;

  static Bytes encode(uint32_t tag, const Bytes& value);
  static Bytes encodeLength(size_t length);
  static Bytes encodeTag(uint32_t tag);
  // Reads the object that starts at offset; none when it is malformed or runs past the end.
  static std::optional<Tlv> read(const Bytes& data, size_t offset = 0);
  // Splits data into consecutive objects; none unless they cover it exactly.
  static std::optional<std::vector<Tlv>> readAll(const Bytes& data);
  // First object with the tag among the consecutive objects of data.
  static std::optional<Tlv> find(const Bytes& data, uint32_t tag);
};

}  // namespace Quellora::testing
