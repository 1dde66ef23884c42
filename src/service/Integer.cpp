/*
 * Delegates the INTEGER encoding of the stored value to DER::encodeInteger.
 */
#include "service/Integer.h"

#include "service/DER.h"

namespace Quellora {

// The bytes are a full DER INTEGER element as built by DER::encodeInteger.
Bytes Integer::encode() const { return DER::encodeInteger(value); }

}  // namespace Quellora
