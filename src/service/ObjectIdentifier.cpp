/*
 * Keeps the dotted text as given and converts it with DER::encodeObjectIdentifier on each
 * encode().
 */
#include "service/ObjectIdentifier.h"

#include <utility>

#include "service/DER.h"

namespace Quellora {

ObjectIdentifier::ObjectIdentifier(std::string dotted) : oid(std::move(dotted)) {}

Bytes ObjectIdentifier::encode() const { return DER::encodeObjectIdentifier(oid); }

}  // namespace Quellora
