#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chip/crypto/KeyHandle.h"
#include "chip/lds/SecurityInfo.h"

namespace Quellora {

// One static public key of the chip for chip authentication; owns the key.
class ChipAuthenticationPublicKeyInfo : public SecurityInfo {
 public:
  ChipAuthenticationPublicKeyInfo(std::string oid, KeyHandle pubKey, std::optional<int64_t> keyId);

  const std::string& oid() const { return oid_; }
  EVP_PKEY* pubKey() const { return pubKey_.get(); }
  const std::optional<int64_t>& keyId() const { return keyId_; }
  // keyId, 0 when there is none.
  int64_t getKeyId() const { return keyId_.value_or(0); }

  std::string getObjectIdentifier() const override { return oid_; }
  std::string getProtocolOIDString() const override;

  // id-PK-DH or id-PK-ECDH.
  static bool checkRequiredIdentifier(std::string_view oid);

 private:
  std::string oid_;
  KeyHandle pubKey_;
  std::optional<int64_t> keyId_;
};

}  // namespace Quellora
