#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// The certificate-registration request.
struct LoadCertificateRequest {
  std::string deviceId;  // the request's common name
  std::string csr;       // PEM, one "CERTIFICATE REQUEST" block

  bool operator==(const LoadCertificateRequest&) const = default;
};

// {"deviceId", "csr"}; an ordered_json keeps that order.
template <class BasicJson>
void to_json(BasicJson& json, const LoadCertificateRequest& request) {
  json = BasicJson{{"deviceId", request.deviceId}, {"csr", request.csr}};
}

// Both keys are required as strings; otherwise nlohmann::json exceptions are thrown.
void from_json(const nlohmann::json& json, LoadCertificateRequest& request);

}  // namespace Quellora
