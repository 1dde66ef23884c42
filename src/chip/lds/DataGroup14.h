#pragma once

#include <memory>
#include <vector>

#include "chip/lds/DataGroup.h"
#include "chip/lds/SecurityInfos.h"

namespace Quellora {

// DG14: the security infos for chip and active authentication (and PACE).
class DataGroup14 : public DataGroup {
 public:
  // Raises OpenSSLError UnableToParseASN1 when the body is no DER element.
  explicit DataGroup14(Bytes data);

  DataGroupId datagroupType() const override { return DataGroupId::DG14; }
  // In file order; byte positions of the tree count from the start of body().
  const std::vector<std::shared_ptr<SecurityInfo>>& securityInfos() const { return decoded_.infos; }

 protected:
  void parse(const Bytes& data) override;

 private:
  SecurityInfos decoded_;
};

}  // namespace Quellora
