#pragma once

#include <memory>
#include <vector>

#include "chip/lds/PACEInfo.h"
#include "chip/lds/SecurityInfos.h"
#include "quellora/Bytes.h"

namespace Quellora {

// EF.CardAccess: the security infos a chip shows before access control.
class CardAccess {
 public:
  // Raises OpenSSLError UnableToParseASN1 when the content is no DER element.
  explicit CardAccess(const Bytes& data);

  const std::vector<std::shared_ptr<SecurityInfo>>& securityInfos() const { return decoded_.infos; }
  // The first PACE info in file order; null when there is none.
  std::shared_ptr<PACEInfo> paceInfo() const;

 private:
  SecurityInfos decoded_;
};

}  // namespace Quellora
