/*
 * Decodes DG14 by passing body(), the bytes after the outer tag and length, to
 * SecurityInfos::decode.
 */
#include "chip/lds/DataGroup14.h"

namespace Quellora {

DataGroup14::DataGroup14(Bytes data) : DataGroup(std::move(data)) { parse(this->data()); }

void DataGroup14::parse(const Bytes&) { decoded_ = SecurityInfos::decode(body()); }

}  // namespace Quellora
