/*
 * Base type of the protocol entries found in a SecurityInfos set, with the object identifiers the
 * parsing code compares against. Subclasses supply the OID and its readable name; getInstance, in
 * SecurityInfo.cpp, picks the subclass for one parsed element. The constants are dotted-decimal
 * text so they compare directly with the OID values the ASN.1 dump parser prints, and they nest by
 * prefix: each family below extends a shorter constant. ID_AA_OID is the only one outside the
 * ID_BSI prefix.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "chip/crypto/ByteView.h"
#include "chip/lds/ASN1Item.h"

namespace Quellora {

// One element of a SecurityInfos set (EF.CardAccess, DG14): a protocol OID,
// required data and optional data. Object identifiers are dotted-decimal text.
class SecurityInfo {
 public:
  // Infos are held through shared_ptr<SecurityInfo>, so destruction must dispatch to the subclass.
  virtual ~SecurityInfo() = default;

  // The dotted-decimal OID this info was built from.
  virtual std::string getObjectIdentifier() const = 0;
  // A readable name of the protocol OID; the OID itself when it has none.
  virtual std::string getProtocolOIDString() const = 0;

  // The info of one SEQUENCE of the set, chosen by its OID; none for an
  // unknown protocol, an element with fewer than two children, or a public
  // key that does not decode. `body` holds the bytes the tree was built from.
  static std::shared_ptr<SecurityInfo> getInstance(const ASN1Item& object, ByteView body);

  // Common prefix of every constant below except ID_AA_OID.
  static constexpr std::string_view ID_BSI = "0.4.0.127.0.7";
  // Prefix of every ID_PACE_* constant; the next component picks DH or ECDH and the mapping, the
  // last one the cipher and MAC.
  static constexpr std::string_view ID_PACE = "0.4.0.127.0.7.2.2.4";
  static constexpr std::string_view ID_AA_OID = "2.23.136.1.1.5";
  static constexpr std::string_view ID_PK_DH_OID = "0.4.0.127.0.7.2.2.1.1";
  static constexpr std::string_view ID_PK_ECDH_OID = "0.4.0.127.0.7.2.2.1.2";
  // Prefix of the ECDSA_PLAIN_*_OID constants, which differ only in the hash named by their last
  // component.
  static constexpr std::string_view ECDSA_PLAIN_SIGNATURES = "0.4.0.127.0.7.1.1.4.1";

  // Chip authentication OIDs: component .1 before the last holds the DH variants, .2 the ECDH
  // variants, and the last component the cipher and MAC.
  static constexpr std::string_view ID_CA_DH_3DES_CBC_CBC_OID = "0.4.0.127.0.7.2.2.3.1.1";
  static constexpr std::string_view ID_CA_DH_AES_CBC_CMAC_128_OID = "0.4.0.127.0.7.2.2.3.1.2";
  static constexpr std::string_view ID_CA_DH_AES_CBC_CMAC_192_OID = "0.4.0.127.0.7.2.2.3.1.3";
  static constexpr std::string_view ID_CA_DH_AES_CBC_CMAC_256_OID = "0.4.0.127.0.7.2.2.3.1.4";
  static constexpr std::string_view ID_CA_ECDH_3DES_CBC_CBC_OID = "0.4.0.127.0.7.2.2.3.2.1";
  static constexpr std::string_view ID_CA_ECDH_AES_CBC_CMAC_128_OID = "0.4.0.127.0.7.2.2.3.2.2";
  static constexpr std::string_view ID_CA_ECDH_AES_CBC_CMAC_192_OID = "0.4.0.127.0.7.2.2.3.2.3";
  static constexpr std::string_view ID_CA_ECDH_AES_CBC_CMAC_256_OID = "0.4.0.127.0.7.2.2.3.2.4";

  static constexpr std::string_view ECDSA_PLAIN_SHA1_OID = "0.4.0.127.0.7.1.1.4.1.1";
  static constexpr std::string_view ECDSA_PLAIN_SHA224_OID = "0.4.0.127.0.7.1.1.4.1.2";
  static constexpr std::string_view ECDSA_PLAIN_SHA256_OID = "0.4.0.127.0.7.1.1.4.1.3";
  static constexpr std::string_view ECDSA_PLAIN_SHA384_OID = "0.4.0.127.0.7.1.1.4.1.4";
  static constexpr std::string_view ECDSA_PLAIN_SHA512_OID = "0.4.0.127.0.7.1.1.4.1.5";
  static constexpr std::string_view ECDSA_PLAIN_RIPEMD160_OID = "0.4.0.127.0.7.1.1.4.1.6";

  // Generic mapping: .1 DH, .2 ECDH, each with a bare family OID and four cipher variants.
  static constexpr std::string_view ID_PACE_DH_GM = "0.4.0.127.0.7.2.2.4.1";
  static constexpr std::string_view ID_PACE_DH_GM_3DES_CBC_CBC = "0.4.0.127.0.7.2.2.4.1.1";
  static constexpr std::string_view ID_PACE_DH_GM_AES_CBC_CMAC_128 = "0.4.0.127.0.7.2.2.4.1.2";
  static constexpr std::string_view ID_PACE_DH_GM_AES_CBC_CMAC_192 = "0.4.0.127.0.7.2.2.4.1.3";
  static constexpr std::string_view ID_PACE_DH_GM_AES_CBC_CMAC_256 = "0.4.0.127.0.7.2.2.4.1.4";
  static constexpr std::string_view ID_PACE_ECDH_GM = "0.4.0.127.0.7.2.2.4.2";
  static constexpr std::string_view ID_PACE_ECDH_GM_3DES_CBC_CBC = "0.4.0.127.0.7.2.2.4.2.1";
  static constexpr std::string_view ID_PACE_ECDH_GM_AES_CBC_CMAC_128 = "0.4.0.127.0.7.2.2.4.2.2";
  static constexpr std::string_view ID_PACE_ECDH_GM_AES_CBC_CMAC_192 = "0.4.0.127.0.7.2.2.4.2.3";
  static constexpr std::string_view ID_PACE_ECDH_GM_AES_CBC_CMAC_256 = "0.4.0.127.0.7.2.2.4.2.4";
  // Integrated mapping: .3 DH, .4 ECDH, in the same shape as the generic mapping.
  static constexpr std::string_view ID_PACE_DH_IM = "0.4.0.127.0.7.2.2.4.3";
  static constexpr std::string_view ID_PACE_DH_IM_3DES_CBC_CBC = "0.4.0.127.0.7.2.2.4.3.1";
  static constexpr std::string_view ID_PACE_DH_IM_AES_CBC_CMAC_128 = "0.4.0.127.0.7.2.2.4.3.2";
  static constexpr std::string_view ID_PACE_DH_IM_AES_CBC_CMAC_192 = "0.4.0.127.0.7.2.2.4.3.3";
  static constexpr std::string_view ID_PACE_DH_IM_AES_CBC_CMAC_256 = "0.4.0.127.0.7.2.2.4.3.4";
  static constexpr std::string_view ID_PACE_ECDH_IM = "0.4.0.127.0.7.2.2.4.4";
  static constexpr std::string_view ID_PACE_ECDH_IM_3DES_CBC_CBC = "0.4.0.127.0.7.2.2.4.4.1";
  static constexpr std::string_view ID_PACE_ECDH_IM_AES_CBC_CMAC_128 = "0.4.0.127.0.7.2.2.4.4.2";
  static constexpr std::string_view ID_PACE_ECDH_IM_AES_CBC_CMAC_192 = "0.4.0.127.0.7.2.2.4.4.3";
  static constexpr std::string_view ID_PACE_ECDH_IM_AES_CBC_CMAC_256 = "0.4.0.127.0.7.2.2.4.4.4";
  // Chip authentication mapping exists only over ECDH here and has no 3DES variant, so its cipher
  // suffixes start at .2.
  static constexpr std::string_view ID_PACE_ECDH_CAM = "0.4.0.127.0.7.2.2.4.6";
  static constexpr std::string_view ID_PACE_ECDH_CAM_AES_CBC_CMAC_128 = "0.4.0.127.0.7.2.2.4.6.2";
  static constexpr std::string_view ID_PACE_ECDH_CAM_AES_CBC_CMAC_192 = "0.4.0.127.0.7.2.2.4.6.3";
  static constexpr std::string_view ID_PACE_ECDH_CAM_AES_CBC_CMAC_256 = "0.4.0.127.0.7.2.2.4.6.4";

 protected:
  // Protected so that only subclasses can be built.
  SecurityInfo() = default;
};

}  // namespace Quellora
