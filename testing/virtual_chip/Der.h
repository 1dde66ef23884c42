#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "quellora/Bytes.h"

namespace Quellora::testing {

// Builders for the DER structures of the test passport's files.
struct Der {
  // Content octets of a dotted-decimal object identifier.
  static Bytes oidContent(std::string_view dotted);
  static Bytes oid(std::string_view dotted) { return tlv(0x06, oidContent(dotted)); }
  static Bytes integer(int64_t value);
  static Bytes octetString(const Bytes& value) { return tlv(0x04, value); }
  static Bytes sequence(std::initializer_list<Bytes> parts) { return tlv(0x30, join(parts)); }
  static Bytes set(std::initializer_list<Bytes> parts) { return tlv(0x31, join(parts)); }
  static Bytes tlv(uint32_t tag, const Bytes& value);
  static Bytes join(std::initializer_list<Bytes> parts);
};

}  // namespace Quellora::testing
