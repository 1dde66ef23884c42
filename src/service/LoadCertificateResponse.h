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

  // Required keys missing, null or of another JSON type (a fractional or
  // out-of-range statusCode included) throw DecodingError; optional keys may be
  // missing or null.
  static LoadCertificateResponse decode(const nlohmann::json& json);
};

}  // namespace Quellora
