#pragma once

#include <cstdint>
#include <string>

namespace Quellora {

// The English text of an ISO 7816-4 status word; never empty.
std::string decodeError(uint8_t sw1, uint8_t sw2);

}  // namespace Quellora
