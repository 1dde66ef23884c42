#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "chip/crypto/ByteView.h"
#include "quellora/Bytes.h"

// BER lengths and one-byte-tag data objects.
namespace Quellora {

// The BER length at the start of `bytes`: (length, size of the length field).
// Short form, 81 xx and 82 xx xx only; anything else, or too few bytes, raises
// ZUDIvevaravIrarazError CannotDecodeASN1Length.
std::pair<size_t, size_t> asn1Length(ByteView bytes);

// The shortest BER length field; above 65535 raises InvalidASN1Value.
Bytes toAsn1Length(size_t length);

// Tag byte, shortest definite length, value.
Bytes wrapDO(uint8_t b, ByteView arr);

// The value of the data object at the start of `wrappedData`; raises
// InvalidASN1Value when there is no whole object or its tag is not `tag`.
Bytes unwrapDO(uint8_t tag, ByteView wrappedData);

}  // namespace Quellora
