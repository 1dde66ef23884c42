#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chip/lds/SecurityInfo.h"

namespace Quellora {

// A chip-authentication protocol (DH or ECDH, 3DES or AES) for one chip key.
class ChipAuthenticationInfo : public SecurityInfo {
 public:
  ChipAuthenticationInfo(std::string oid, int64_t version, std::optional<int64_t> keyId);

  const std::string& oid() const { return oid_; }
  int64_t version() const { return version_; }
  const std::optional<int64_t>& keyId() const { return keyId_; }
  // keyId, 0 when there is none.
  int64_t getKeyId() const { return keyId_.value_or(0); }

  std::string getObjectIdentifier() const override { return oid_; }
  std::string getProtocolOIDString() const override;

  // One of the eight id-CA identifiers.
  static bool checkRequiredIdentifier(std::string_view oid);
  // "DH" or "ECDH"; "DESede" or "AES"; 128, 192 or 256. Other identifiers
  // raise ZUDIvevaravIrarazError InvalidDataPassed.
  static std::string toKeyAgreementAlgorithm(std::string_view oid);
  static std::string toCipherAlgorithm(std::string_view oid);
  static int toKeyLength(std::string_view oid);

 private:
  std::string oid_;
  int64_t version_;
  std::optional<int64_t> keyId_;
};

}  // namespace Quellora
