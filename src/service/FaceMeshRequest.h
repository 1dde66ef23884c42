#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// A face mesh (or a face photo alone) for the face-mesh upload.
struct FaceMeshRequest {
  int64_t clientId = 0;
  int64_t clientGroupId = 0;
  std::string deviceId;
  std::string sessionKey;
  std::string faceMeshData;                    // empty for a photo-only upload
  std::optional<std::string> faceImageBase64;  // JPEG, standard base64 on one line
  std::string timestamp;                       // UTC, "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"
  std::optional<std::string> deviceModel;

  bool operator==(const FaceMeshRequest&) const = default;

  // The six plain keys are required; the two optional ones may be missing or null. Throws DecodingError.
  static FaceMeshRequest decode(const nlohmann::json& json);
  // Leaves out the absent optional fields.
  nlohmann::json encode() const;
  // The upload body: all eight keys, absent optional fields as "".
  nlohmann::json uploadBody() const;
};

}  // namespace Quellora
