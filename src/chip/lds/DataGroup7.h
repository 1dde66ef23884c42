#pragma once

#include "chip/lds/DataGroup.h"

namespace Quellora {

// DG7: the first displayed signature image, its bytes undecoded.
class DataGroup7 : public DataGroup {
 public:
  // Raises InvalidResponse when 02 or 5F43 is out of place.
  explicit DataGroup7(Bytes data);

  DataGroupId datagroupType() const override { return DataGroupId::DG7; }
  const Bytes& imageData() const { return imageData_; }

 protected:
  void parse(const Bytes& data) override;

 private:
  Bytes imageData_;
};

}  // namespace Quellora
