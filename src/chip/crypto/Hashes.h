#pragma once

#include <string_view>

#include "chip/crypto/ByteView.h"
#include "quellora/Bytes.h"

// One-shot message digests (FIPS 180-4).
namespace Quellora {

Bytes calcSHA1Hash(ByteView data);
Bytes calcSHA224Hash(ByteView data);
Bytes calcSHA256Hash(ByteView data);
Bytes calcSHA384Hash(ByteView data);
Bytes calcSHA512Hash(ByteView data);

// By name, any letter case, no hyphen: "sha1", "sha224", "sha256", "sha384",
// "sha512"; any other name raises ZUDIvevaravIrarazError InvalidHashAlgorithmSpecified.
Bytes calcHash(ByteView data, std::string_view hashAlgorithm);

}  // namespace Quellora
