/*
 * Encodes the ASN.1 NULL value by delegating to DER::encodeNull.
 */
#include "service/Null.h"

#include "service/DER.h"

namespace Quellora {

Bytes Null::encode() const { return DER::encodeNull(); }

}  // namespace Quellora
