/*
 * Maps each PACE protocol OID to its mapping type, key agreement, cipher, digest and key length
 * through one 19-row table. It also turns a standardized domain-parameter id into either a DH
 * group selector (0-2) or an OpenSSL curve NID. The static to* lookups throw InvalidDataPassed for
 * an unknown OID, while checkRequiredIdentifier and getProtocolOIDString fall back to false or the
 * raw OID. createMappingKey chains getKeyAgreementAlgorithm, getParameterSpec and the DH or EC key
 * generator to make an ephemeral key pair on the offered parameters.
 */
#include "chip/lds/PACEInfo.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include "chip/base/ChipLogger.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/lds/OidTable.h"
#include "chip/crypto/OpenSslHandles.h"

namespace Quellora {

namespace {

// One PACE suite per row. `keyLength` is in bits, and `keyAgreement`, `cipher` and `digest` are
// the strings the to* lookups return.
struct Row {
  std::string_view oid;
  std::string_view name;
  PACEMappingType mapping;
  std::string_view keyAgreement;
  std::string_view cipher;
  std::string_view digest;
  int keyLength;
};

using S = SecurityInfo;
using M = PACEMappingType;
// The row order also fixes the order of allowedIdentifiers.
constexpr std::array<Row, 19> kRows{{
    {S::ID_PACE_DH_GM_3DES_CBC_CBC, "id-PACE-DH-GM-3DES-CBC-CBC", M::GM, "DH", "DESede", "SHA-1", 128},
    {S::ID_PACE_DH_GM_AES_CBC_CMAC_128, "id-PACE-DH-GM-AES-CBC-CMAC-128", M::GM, "DH", "AES", "SHA-1", 128},
    {S::ID_PACE_DH_GM_AES_CBC_CMAC_192, "id-PACE-DH-GM-AES-CBC-CMAC-192", M::GM, "DH", "AES", "SHA-256", 192},
    {S::ID_PACE_DH_GM_AES_CBC_CMAC_256, "id-PACE-DH-GM-AES-CBC-CMAC-256", M::GM, "DH", "AES", "SHA-256", 256},
    {S::ID_PACE_DH_IM_3DES_CBC_CBC, "id-PACE-DH-IM-3DES-CBC-CBC", M::IM, "DH", "DESede", "SHA-1", 128},
    {S::ID_PACE_DH_IM_AES_CBC_CMAC_128, "id-PACE-DH-IM-AES-CBC-CMAC-128", M::IM, "DH", "AES", "SHA-1", 128},
    {S::ID_PACE_DH_IM_AES_CBC_CMAC_192, "id-PACE-DH-IM-AES-CBC-CMAC-192", M::IM, "DH", "AES", "SHA-256", 192},
    {S::ID_PACE_DH_IM_AES_CBC_CMAC_256, "id-PACE_DH-IM-AES-CBC-CMAC-256", M::IM, "DH", "AES", "SHA-256", 256},
    {S::ID_PACE_ECDH_GM_3DES_CBC_CBC, "id-PACE-ECDH-GM-3DES-CBC-CBC", M::GM, "ECDH", "DESede", "SHA-1", 128},
    {S::ID_PACE_ECDH_GM_AES_CBC_CMAC_128, "id-PACE-ECDH-GM-AES-CBC-CMAC-128", M::GM, "ECDH", "AES", "SHA-1", 128},
    {S::ID_PACE_ECDH_GM_AES_CBC_CMAC_192, "id-PACE-ECDH-GM-AES-CBC-CMAC-192", M::GM, "ECDH", "AES", "SHA-256", 192},
    {S::ID_PACE_ECDH_GM_AES_CBC_CMAC_256, "id-PACE-ECDH-GM-AES-CBC-CMAC-256", M::GM, "ECDH", "AES", "SHA-256", 256},
    {S::ID_PACE_ECDH_IM_3DES_CBC_CBC, "id-PACE-ECDH-IM_3DES-CBC-CBC", M::IM, "ECDH", "DESede", "SHA-1", 128},
    {S::ID_PACE_ECDH_IM_AES_CBC_CMAC_128, "id-PACE-ECDH-IM-AES-CBC-CMAC-128", M::IM, "ECDH", "AES", "SHA-1", 128},
    {S::ID_PACE_ECDH_IM_AES_CBC_CMAC_192, "id-PACE-ECDH-IM-AES-CBC-CMAC-192", M::IM, "ECDH", "AES", "SHA-256", 192},
    {S::ID_PACE_ECDH_IM_AES_CBC_CMAC_256, "id-PACE-ECDH-IM-AES-CBC-CMAC-256", M::IM, "ECDH", "AES", "SHA-256", 256},
    {S::ID_PACE_ECDH_CAM_AES_CBC_CMAC_128, "id-PACE-ECDH-CAM-AES-CBC-CMAC-128", M::CAM, "ECDH", "AES", "SHA-1", 128},
    {S::ID_PACE_ECDH_CAM_AES_CBC_CMAC_192, "id-PACE-ECDH-CAM-AES-CBC-CMAC-192", M::CAM, "ECDH", "AES", "SHA-256",
     192},
    {S::ID_PACE_ECDH_CAM_AES_CBC_CMAC_256, "id-PACE-ECDH-CAM-AES-CBC-CMAC-256", M::CAM, "ECDH", "AES", "SHA-256",
     256},
}};

const Row* find(std::string_view oid) { return findOidRow(kRows, oid); }

const Row& lookup(std::string_view oid, const char* failure) { return lookupOidRow(kRows, oid, failure); }

// A key pair in one of the RFC 5114 groups (selector 0-2); null otherwise.
KeyHandle generateDHKey(int32_t selector) {
  // Selectors 0, 1 and 2 index these named OpenSSL groups in order. The second string is the debug
  // message logged for that group.
  static constexpr std::array<std::pair<const char*, const char*>, 3> kGroups{{
      {"dh_1024_160", "Using DH_get_1024_160"},
      {"dh_2048_224", "Using DH_get_2048_224"},
      {"dh_2048_256", "Using DH_get_2048_256"},
  }};
  // Rejects selectors outside 0-2 before they index the array. An EC NID passed here gives null.
  if (selector < 0 || selector > 2) return nullptr;
  const auto& [group, message] = kGroups[static_cast<size_t>(selector)];
  ChipLogger::pace().debug(message);
  // The context handle frees the context on every return. On success the new key is handed to
  // KeyHandle.
  openssl::KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
  EVP_PKEY* key = nullptr;
  if (!context || EVP_PKEY_keygen_init(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_group_name(context.get(), group) <= 0 || EVP_PKEY_keygen(context.get(), &key) <= 0) {
    return nullptr;
  }
  return KeyHandle(key);
}

// A key pair on the curve with that NID; null when it names no curve.
KeyHandle generateECKey(int32_t nid) {
  // The curve comes from the NID set on the key-generation context. An unknown NID makes that call
  // fail, which gives null.
  openssl::KeyContext context(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
  EVP_PKEY* key = nullptr;
  if (!context || EVP_PKEY_keygen_init(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_ec_paramgen_curve_nid(context.get(), nid) <= 0 ||
      EVP_PKEY_keygen(context.get(), &key) <= 0) {
    return nullptr;
  }
  return KeyHandle(key);
}

}  // namespace

const std::array<std::string_view, 19>& PACEInfo::allowedIdentifiers() {
  // Built once from kRows on the first call and shared by later calls.
  static const std::array<std::string_view, 19> identifiers = [] {
    std::array<std::string_view, 19> oids;
    for (size_t i = 0; i < kRows.size(); ++i) oids[i] = kRows[i].oid;
    return oids;
  }();
  return identifiers;
}

PACEInfo::PACEInfo(std::string oid, int64_t version, std::optional<int64_t> parameterId)
    : oid_(std::move(oid)), version_(version), parameterId_(parameterId) {}

std::string PACEInfo::getProtocolOIDString() const {
  const Row* row = find(oid_);
  // Unknown OIDs are returned unchanged instead of throwing.
  return row ? std::string(row->name) : oid_;
}

bool PACEInfo::checkRequiredIdentifier(std::string_view oid) { return find(oid) != nullptr; }

PACEMappingType PACEInfo::toMappingType(std::string_view oid) {
  return lookup(oid, "Unable to lookup mapping type - invalid oid").mapping;
}

std::string PACEInfo::toKeyAgreementAlgorithm(std::string_view oid) {
  return std::string(lookup(oid, "Unable to lookup key agreement algorithm - invalid oid").keyAgreement);
}

std::string PACEInfo::toCipherAlgorithm(std::string_view oid) {
  return std::string(lookup(oid, "Unable to lookup cipher algorithm - invalid oid").cipher);
}

std::string PACEInfo::toDigestAlgorithm(std::string_view oid) {
  return std::string(lookup(oid, "Unable to lookup digest algorithm - invalid oid").digest);
}

int PACEInfo::toKeyLength(std::string_view oid) {
  return lookup(oid, "Unable to get key length - invalid oid").keyLength;
}

// Ids 0-2 map to the DH selector of the same value, and the EC ids map to OpenSSL NIDs, e.g. 12
// gives NID_X9_62_prime256v1. Ids 3-7, anything above 18, and the -1 used for an absent id all
// throw.
int32_t PACEInfo::getParameterSpec(int64_t stdDomainParam) {
  switch (stdDomainParam) {
    case PARAM_ID_GFP_1024_160: return 0;
    case PARAM_ID_GFP_2048_224: return 1;
    case PARAM_ID_GFP_2048_256: return 2;
    case PARAM_ID_ECP_NIST_P192_R1: return NID_X9_62_prime192v1;
    case PARAM_ID_ECP_BRAINPOOL_P192_R1: return NID_brainpoolP192r1;
    case PARAM_ID_ECP_NIST_P224_R1: return NID_secp224r1;
    case PARAM_ID_ECP_BRAINPOOL_P224_R1: return NID_brainpoolP224r1;
    case PARAM_ID_ECP_NIST_P256_R1: return NID_X9_62_prime256v1;
    case PARAM_ID_ECP_BRAINPOOL_P256_R1: return NID_brainpoolP256r1;
    case PARAM_ID_ECP_BRAINPOOL_P320_R1: return NID_brainpoolP320r1;
    case PARAM_ID_ECP_NIST_P384_R1: return NID_secp384r1;
    case PARAM_ID_ECP_BRAINPOOL_P384_R1: return NID_brainpoolP384r1;
    case PARAM_ID_ECP_BRAINPOOL_P512_R1: return NID_brainpoolP512r1;
    case PARAM_ID_ECP_NIST_P521_R1: return NID_secp521r1;
    default: throw ZUDIvevaravIrarazError::InvalidDataPassed("Unable to lookup p arameterSpec - invalid oid");
  }
}

// An absent parameterId becomes -1 and therefore throws.
int32_t PACEInfo::getParameterSpec() const { return getParameterSpec(parameterId_.value_or(-1)); }

// Any key agreement other than "DH" takes the EC path. An unknown OID throws in
// getKeyAgreementAlgorithm first. A DH OID paired with an EC parameter id yields a NID above 2, so
// generateDHKey returns null and this throws.
KeyHandle PACEInfo::createMappingKey() const {
  std::string keyAgreement = getKeyAgreementAlgorithm();
  if (keyAgreement == "DH") {
    ChipLogger::pace().debug("Generating DH mapping keys");
    KeyHandle key = generateDHKey(getParameterSpec());
    if (!key) throw ZUDIvevaravIrarazError::InvalidDataPassed("Unable to create DH mapping key");
    return key;
  }
  int32_t selector = getParameterSpec();
  ChipLogger::pace().debug("Generating ECDH mapping keys from parameterSpec - %d", {publicArgument(selector)});
  KeyHandle key = generateECKey(selector);
  if (!key) throw ZUDIvevaravIrarazError::InvalidDataPassed("Unable to create EC mapping key");
  return key;
}

}  // namespace Quellora
