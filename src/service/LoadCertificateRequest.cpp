/*
 * Converts the certificate-registration request to and from JSON with exactly the keys "deviceId"
 * and "csr".
 */
#include "service/LoadCertificateRequest.h"

#include "sdk/JSONFields.h"

namespace Quellora {

LoadCertificateRequest LoadCertificateRequest::decode(const nlohmann::json& json) {
  JSONFields fields(json);
  return LoadCertificateRequest{fields.requireString("deviceId"), fields.requireString("csr")};
}

// Always writes both keys; an empty string is written as "", not left out.
nlohmann::json LoadCertificateRequest::encode() const { return {{"deviceId", deviceId}, {"csr", csr}}; }

}  // namespace Quellora
