/*
 * Encodes its whole-octet data as a BIT STRING through DER::encodeBitString.
 */
#include "service/BitString.h"

#include <utility>

#include "service/DER.h"

namespace Quellora {

BitString::BitString(Bytes octets) : data(std::move(octets)) {}

Bytes BitString::encode() const { return DER::encodeBitString(data); }

}  // namespace Quellora
