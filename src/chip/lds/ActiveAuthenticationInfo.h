#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chip/lds/SecurityInfo.h"

namespace Quellora {

// Active authentication with an EC key, and its plain-ECDSA signature algorithm.
class ActiveAuthenticationInfo : public SecurityInfo {
 public:
  ActiveAuthenticationInfo(std::string oid, int64_t version, std::optional<std::string> signatureAlgorithmOID);

  const std::string& oid() const { return oid_; }
  int64_t version() const { return version_; }
  const std::optional<std::string>& signatureAlgorithmOID() const { return signatureAlgorithmOID_; }
  // "ecdsa-plain-SHA256" and its siblings; none for another or no algorithm.
  std::optional<std::string> getSignatureAlgorithmOIDString() const;

  std::string getObjectIdentifier() const override { return oid_; }
  std::string getProtocolOIDString() const override;

  // id-AA only.
  static bool checkRequiredIdentifier(std::string_view oid);

 private:
  std::string oid_;
  int64_t version_;
  std::optional<std::string> signatureAlgorithmOID_;
};

}  // namespace Quellora
