#pragma once

#include "chip/lds/DataGroup.h"

namespace Quellora {

// A chip file kept but not decoded (DG3-DG6, DG8-DG10, DG13, DG16).
class NotImplementedDG : public DataGroup {
 public:
  explicit NotImplementedDG(Bytes data) : DataGroup(std::move(data)) {}
};

}  // namespace Quellora
