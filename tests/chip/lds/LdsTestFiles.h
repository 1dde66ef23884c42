#pragma once

#include <string>

#include "quellora/Bytes.h"
#include "testing/virtual_chip/Der.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora {

// Small builders for hand-made chip files in the LDS tests.
inline Bytes asciiBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes tlv(uint32_t tag, const Bytes& value) { return testing::Tlv::encode(tag, value); }

}  // namespace Quellora
