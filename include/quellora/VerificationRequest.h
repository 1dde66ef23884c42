#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

// One verification request: what the capture steps collected, before it goes on the wire.
struct QUELLORA_API VerificationRequest {
  int64_t clientId = 0;
  std::optional<int64_t> clientGroupId;
  std::optional<std::string> frontImageBase64;
  std::optional<std::string> backImageBase64;
  std::optional<std::string> faceImageBase64;
  std::optional<int64_t> documentType = 1;  // 1 state ID, 2 passport
  std::string deviceId;
  std::optional<std::string> deviceModel;
  std::optional<std::string> fcmToken;
  std::optional<std::string> oktaId;
  std::string accountNumber;  // empty for a new verification

  // Every field as text, with "1" for a missing group id or document type and "" for other missing texts.
  std::map<std::string, std::string> toEncodableBody() const;
  // For diagnostics: images as "Populated" / "Not Populated", other missing values as "nil".
  nlohmann::json toDictionaryWithoutImages() const;

  // Keys are the field names; absent optionals are left out.
  nlohmann::json encode() const;
  // "clientId", "deviceId" and "accountNumber" required; throws DecodingError.
  static VerificationRequest decode(const nlohmann::json& json);
};

}  // namespace Quellora
