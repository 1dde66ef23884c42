/*
 * Maps the eight chip-authentication identifiers to a printable name, key-agreement algorithm,
 * cipher and key length, all through one table, kRows. find returns a row pointer or null and
 * serves callers that accept unknown identifiers. The static converters go through lookup instead,
 * passing a message for the not-found case.
 */
#include "chip/lds/ChipAuthenticationInfo.h"

#include <array>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/lds/OidTable.h"

namespace Quellora {

namespace {

struct Row {
  std::string_view oid;
  std::string_view name;
  std::string_view keyAgreement;
  std::string_view cipher;
  // Both 3DES rows list 128.
  int keyLength;
};

using S = SecurityInfo;
// A new identifier needs a row here, and the array bound must grow with the row count.
constexpr std::array<Row, 8> kRows{{
    {S::ID_CA_DH_3DES_CBC_CBC_OID, "id-CA-DH-3DES-CBC-CBC", "DH", "DESede", 128},
    {S::ID_CA_DH_AES_CBC_CMAC_128_OID, "id-CA-DH-AES-CBC-CMAC-128", "DH", "AES", 128},
    {S::ID_CA_DH_AES_CBC_CMAC_192_OID, "id-CA-DH-AES-CBC-CMAC-192", "DH", "AES", 192},
    {S::ID_CA_DH_AES_CBC_CMAC_256_OID, "id-CA-DH-AES-CBC-CMAC-256", "DH", "AES", 256},
    {S::ID_CA_ECDH_3DES_CBC_CBC_OID, "id-CA-ECDH-3DES-CBC-CBC", "ECDH", "DESede", 128},
    {S::ID_CA_ECDH_AES_CBC_CMAC_128_OID, "id-CA-ECDH-AES-CBC-CMAC-128", "ECDH", "AES", 128},
    {S::ID_CA_ECDH_AES_CBC_CMAC_192_OID, "id-CA-ECDH-AES-CBC-CMAC-192", "ECDH", "AES", 192},
    {S::ID_CA_ECDH_AES_CBC_CMAC_256_OID, "id-CA-ECDH-AES-CBC-CMAC-256", "ECDH", "AES", 256},
}};

const Row* find(std::string_view oid) { return findOidRow(kRows, oid); }

const Row& lookup(std::string_view oid, const char* failure) { return lookupOidRow(kRows, oid, failure); }

}  // namespace

ChipAuthenticationInfo::ChipAuthenticationInfo(std::string oid, int64_t version, std::optional<int64_t> keyId)
    : oid_(std::move(oid)), version_(version), keyId_(keyId) {}

std::string ChipAuthenticationInfo::getProtocolOIDString() const {
  // An unknown identifier prints as the raw OID string instead of failing.
  const Row* row = find(oid_);
  return row ? std::string(row->name) : oid_;
}

// True only for identifiers present in kRows.
bool ChipAuthenticationInfo::checkRequiredIdentifier(std::string_view oid) { return find(oid) != nullptr; }

// For example, ID_CA_ECDH_AES_CBC_CMAC_256_OID gives "ECDH" here, "AES" from toCipherAlgorithm and
// 256 from toKeyLength.
std::string ChipAuthenticationInfo::toKeyAgreementAlgorithm(std::string_view oid) {
  return std::string(lookup(oid, "Unable to lookup key agreement algorithm - invalid oid").keyAgreement);
}

std::string ChipAuthenticationInfo::toCipherAlgorithm(std::string_view oid) {
  return std::string(lookup(oid, "Unable to lookup cipher algorithm - invalid oid").cipher);
}

int ChipAuthenticationInfo::toKeyLength(std::string_view oid) {
  return lookup(oid, "Unable to get key length - invalid oid").keyLength;
}

}  // namespace Quellora
