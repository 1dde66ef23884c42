/*
 * Holds an active-authentication SecurityInfo (its protocol OID, version and optional signature
 * algorithm OID) and maps those OIDs to readable names by exact comparison with the OID constants.
 */
#include "chip/lds/ActiveAuthenticationInfo.h"

#include <array>
#include <utility>

namespace Quellora {

ActiveAuthenticationInfo::ActiveAuthenticationInfo(std::string oid, int64_t version,
                                                   std::optional<std::string> signatureAlgorithmOID)
    : oid_(std::move(oid)), version_(version), signatureAlgorithmOID_(std::move(signatureAlgorithmOID)) {}

std::optional<std::string> ActiveAuthenticationInfo::getSignatureAlgorithmOIDString() const {
  // The array's size must equal its six entries; a missing entry would be value-initialised and
  // match no OID.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kNames{{
      {ECDSA_PLAIN_SHA1_OID, "ecdsa-plain-SHA1"},
      {ECDSA_PLAIN_SHA224_OID, "ecdsa-plain-SHA224"},
      {ECDSA_PLAIN_SHA256_OID, "ecdsa-plain-SHA256"},
      {ECDSA_PLAIN_SHA384_OID, "ecdsa-plain-SHA384"},
      {ECDSA_PLAIN_SHA512_OID, "ecdsa-plain-SHA512"},
      {ECDSA_PLAIN_RIPEMD160_OID, "ecdsa-plain-RIPEMD160"},
  }};
  if (!signatureAlgorithmOID_) return std::nullopt;
  for (const auto& [oid, name] : kNames) {
    // Only an exact string match names the algorithm; an absent or unlisted OID gives none.
    if (oid == *signatureAlgorithmOID_) return std::string(name);
  }
  return std::nullopt;
}

// Any protocol OID other than id-AA is shown raw.
std::string ActiveAuthenticationInfo::getProtocolOIDString() const { return oid_ == ID_AA_OID ? "id-AA" : oid_; }

bool ActiveAuthenticationInfo::checkRequiredIdentifier(std::string_view oid) { return oid == ID_AA_OID; }

}  // namespace Quellora
