#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chip/crypto/KeyHandle.h"
#include "chip/lds/PACEMappingType.h"
#include "chip/lds/SecurityInfo.h"

namespace Quellora {

// A PACE offer: protocol OID (mapping, key agreement, cipher suite), version
// and standardized domain parameters. Lookups that fail raise
// ZUDIvevaravIrarazError InvalidDataPassed.
class PACEInfo : public SecurityInfo {
 public:
  static constexpr int PARAM_ID_GFP_1024_160 = 0;
  static constexpr int PARAM_ID_GFP_2048_224 = 1;
  static constexpr int PARAM_ID_GFP_2048_256 = 2;
  static constexpr int PARAM_ID_ECP_NIST_P192_R1 = 8;
  static constexpr int PARAM_ID_ECP_BRAINPOOL_P192_R1 = 9;
  static constexpr int PARAM_ID_ECP_NIST_P224_R1 = 10;
  static constexpr int PARAM_ID_ECP_BRAINPOOL_P224_R1 = 11;
  static constexpr int PARAM_ID_ECP_NIST_P256_R1 = 12;
  static constexpr int PARAM_ID_ECP_BRAINPOOL_P256_R1 = 13;
  static constexpr int PARAM_ID_ECP_BRAINPOOL_P320_R1 = 14;
  static constexpr int PARAM_ID_ECP_NIST_P384_R1 = 15;
  static constexpr int PARAM_ID_ECP_BRAINPOOL_P384_R1 = 16;
  static constexpr int PARAM_ID_ECP_BRAINPOOL_P512_R1 = 17;
  static constexpr int PARAM_ID_ECP_NIST_P521_R1 = 18;

  // The 19 PACE suites: DH GM, DH IM, ECDH GM, ECDH IM (3DES, AES-128/192/256), ECDH CAM (AES).
  static const std::array<std::string_view, 19>& allowedIdentifiers();

  PACEInfo(std::string oid, int64_t version, std::optional<int64_t> parameterId);

  const std::string& oid() const { return oid_; }
  int64_t version() const { return version_; }
  const std::optional<int64_t>& parameterId() const { return parameterId_; }
  int64_t getVersion() const { return version_; }
  std::optional<int64_t> getParameterId() const { return parameterId_; }

  // DH selector 0-2 or OpenSSL curve NID of parameterId.
  int32_t getParameterSpec() const;
  PACEMappingType getMappingType() const { return toMappingType(oid_); }
  std::string getKeyAgreementAlgorithm() const { return toKeyAgreementAlgorithm(oid_); }
  std::string getCipherAlgorithm() const { return toCipherAlgorithm(oid_); }
  std::string getDigestAlgorithm() const { return toDigestAlgorithm(oid_); }
  int getKeyLength() const { return toKeyLength(oid_); }

  // A fresh ephemeral key pair on the info's domain parameters, for the
  // generic mapping; the caller owns it.
  KeyHandle createMappingKey() const;

  std::string getObjectIdentifier() const override { return oid_; }
  std::string getProtocolOIDString() const override;

  static bool checkRequiredIdentifier(std::string_view oid);
  static PACEMappingType toMappingType(std::string_view oid);
  static std::string toKeyAgreementAlgorithm(std::string_view oid);  // "DH" / "ECDH"
  static std::string toCipherAlgorithm(std::string_view oid);        // "DESede" / "AES"
  static std::string toDigestAlgorithm(std::string_view oid);        // "SHA-1" / "SHA-256"
  static int toKeyLength(std::string_view oid);                      // 128, 192, 256
  static int32_t getParameterSpec(int64_t stdDomainParam);

 private:
  std::string oid_;
  int64_t version_;
  std::optional<int64_t> parameterId_;
};

}  // namespace Quellora
