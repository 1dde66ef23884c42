#include "service/LoadCertificateResponse.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace Quellora {

namespace {
// A JSON number with an exact 64-bit signed value (200 and 200.0, not 200.5 or 2^63).
int64_t requiredInteger(const nlohmann::json& json, const char* key) {
  const nlohmann::json& value = json.at(key);
  if (value.is_number_unsigned() && value.get<uint64_t>() <= uint64_t{std::numeric_limits<int64_t>::max()}) {
    return value.get<int64_t>();
  }
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // -2^63 is exact as a double; 2^63 is the first value out of range.
    if (number >= -9223372036854775808.0 && number < 9223372036854775808.0 && std::trunc(number) == number) {
      return static_cast<int64_t>(number);
    }
  }
  throw nlohmann::json::type_error::create(302, std::string(key) + " is not a 64-bit integer", &value);
}

std::string requiredString(const nlohmann::json& json, const char* key) { return json.at(key).get<std::string>(); }

std::optional<std::string> optionalString(const nlohmann::json& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end() || found->is_null()) return std::nullopt;
  return found->get<std::string>();
}
}  // namespace

void from_json(const nlohmann::json& json, LoadCertificateResponse& response) {
  response.statusCode = requiredInteger(json, "statusCode");
  response.message = requiredString(json, "message");
  response.certificate = requiredString(json, "certificate");
  response.certificateChain = optionalString(json, "certificateChain");
  response.deviceId = optionalString(json, "deviceId");
}

}  // namespace Quellora
