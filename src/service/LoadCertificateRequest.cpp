#include "service/LoadCertificateRequest.h"

#include <nlohmann/json.hpp>

namespace Quellora {

void from_json(const nlohmann::json& json, LoadCertificateRequest& request) {
  request.deviceId = json.at("deviceId").get<std::string>();
  request.csr = json.at("csr").get<std::string>();
}

}  // namespace Quellora
