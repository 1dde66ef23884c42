/*
 * Holds one chip-authentication public key with its identifier and optional key id. Only
 * ID_PK_DH_OID and ID_PK_ECDH_OID are recognised; getProtocolOIDString returns the raw identifier
 * for anything else.
 */
#include "chip/lds/ChipAuthenticationPublicKeyInfo.h"

namespace Quellora {

ChipAuthenticationPublicKeyInfo::ChipAuthenticationPublicKeyInfo(std::string oid, KeyHandle pubKey,
                                                                 std::optional<int64_t> keyId)
    : oid_(std::move(oid)), pubKey_(std::move(pubKey)), keyId_(keyId) {}

std::string ChipAuthenticationPublicKeyInfo::getProtocolOIDString() const {
  if (oid_ == ID_PK_DH_OID) return "id-PK-DH";
  if (oid_ == ID_PK_ECDH_OID) return "id-PK-ECDH";
  return oid_;
}

bool ChipAuthenticationPublicKeyInfo::checkRequiredIdentifier(std::string_view oid) {
  return oid == ID_PK_DH_OID || oid == ID_PK_ECDH_OID;
}

}  // namespace Quellora
