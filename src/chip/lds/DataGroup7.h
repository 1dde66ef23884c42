#pragma once

#include <optional>

#include "chip/lds/DataGroup.h"
#include "platform/imaging/Image.h"

namespace Quellora {

// DG7: the first displayed signature image, its bytes undecoded.
class DataGroup7 : public DataGroup {
 public:
  // Raises InvalidResponse when 02 or 5F43 is out of place.
  explicit DataGroup7(Bytes data);

  DataGroupId datagroupType() const override { return DataGroupId::DG7; }
  const Bytes& imageData() const { return imageData_; }
  // The decoded picture; none when the bytes are empty or do not decode.
  std::optional<platform::imaging::Image> getImage() const;

 protected:
  void parse(const Bytes& data) override;

 private:
  Bytes imageData_;
};

}  // namespace Quellora
