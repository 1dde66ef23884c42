#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// The certificate-registration request: {"deviceId", "csr"}.
struct LoadCertificateRequest {
  std::string deviceId;  // the request's common name
  std::string csr;       // PEM, one "CERTIFICATE REQUEST" block

  bool operator==(const LoadCertificateRequest&) const = default;

  // Both keys are required strings; throws DecodingError.
  static LoadCertificateRequest decode(const nlohmann::json& json);
  nlohmann::json encode() const;
};

}  // namespace Quellora
