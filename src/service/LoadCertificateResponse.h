#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// The certificate-registration reply; only decoded.
struct LoadCertificateResponse {
  int64_t statusCode = 0;
  std::string message;
  std::string certificate;  // PEM; its first block is the leaf
  std::optional<std::string> certificateChain;
  std::optional<std::string> deviceId;

  bool operator==(const LoadCertificateResponse&) const = default;
};

// Required keys missing, null or of another JSON type (a fractional or out-of-range
// statusCode included) throw nlohmann::json exceptions; optional keys may be missing or null.
void from_json(const nlohmann::json& json, LoadCertificateResponse& response);

}  // namespace Quellora
