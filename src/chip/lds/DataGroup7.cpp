#include "chip/lds/DataGroup7.h"

namespace Quellora {

DataGroup7::DataGroup7(Bytes data) : DataGroup(std::move(data)) { parse(this->data()); }

void DataGroup7::parse(const Bytes&) {
  verifyTag(getNextTag(), 0x02);
  getNextValue();
  verifyTag(getNextTag(), 0x5F43);
  imageData_ = getNextValue();
}

}  // namespace Quellora
