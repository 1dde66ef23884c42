#pragma once

#include <memory>
#include <vector>

#include "chip/crypto/ByteView.h"
#include "chip/lds/ASN1Item.h"
#include "chip/lds/SecurityInfo.h"

namespace Quellora {

// A decoded SecurityInfos set: its ASN.1 tree and the infos recognised in it,
// in file order. Shared by EF.CardAccess and DG14.
struct SecurityInfos {
  std::unique_ptr<ASN1Item> asn1;
  std::vector<std::shared_ptr<SecurityInfo>> infos;

  // Raises OpenSSLError UnableToParseASN1 when the bytes are no DER element.
  static SecurityInfos decode(ByteView input);
};

}  // namespace Quellora
