/*
 * Decodes the certificate-registration reply; there is no encode. Three keys are required and two
 * are optional.
 */
#include "service/LoadCertificateResponse.h"

#include "sdk/JSONFields.h"

namespace Quellora {

LoadCertificateResponse LoadCertificateResponse::decode(const nlohmann::json& json) {
  JSONFields fields(json);
  // The values are listed in the struct's member order, which aggregate initialization depends on.
  // Reordering the fields would silently misassign them.
  return LoadCertificateResponse{fields.requireInt("statusCode"), fields.requireString("message"),
                                 fields.requireString("certificate"), fields.optionalString("certificateChain"),
                                 fields.optionalString("deviceId")};
}

}  // namespace Quellora
