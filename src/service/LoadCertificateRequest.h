#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace Quellora {

// The certificate-registration request: JSON {"deviceId", "csr"} in that order.
struct LoadCertificateRequest {
  std::string deviceId;  // the request's common name
  std::string csr;       // PEM, one "CERTIFICATE REQUEST" block

  bool operator==(const LoadCertificateRequest&) const = default;
};

// Works for nlohmann::json and nlohmann::ordered_json; decoding requires both keys as strings.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(LoadCertificateRequest, deviceId, csr)

}  // namespace Quellora
