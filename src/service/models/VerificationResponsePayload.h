/*
 * Declares the flat reply record read by VerificationResponsePayload::decode. Every top-level
 * member is an optional, so a reply can carry any subset of these fields. The defaulted ==
 * compares all of them, including the nested envelope.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Quellora {

// A flat reply record: the envelope under "verificationData" beside the scores
// under the names of VerificationResponse's fields. Decode only; every field optional.
struct VerificationResponsePayload {
  // The envelope nested under "verificationData": a status code, a message and an optional payload
  // text, which must all be present together when the object exists.
  struct VerificationData {
    int64_t statusCode = 0;
    std::string message;
    std::optional<std::string> payload;

    bool operator==(const VerificationData&) const = default;
    static VerificationData decode(const nlohmann::json& json, const std::string& path = "");
  };

  std::optional<VerificationData> verificationData;
  std::optional<double> personScore;
  std::optional<std::string> personResult;
  std::optional<std::string> personRating;
  std::optional<int64_t> personRiskScore;
  std::optional<std::string> documentStatus;
  std::optional<int64_t> documentScore;
  std::optional<int64_t> faceMatchCore;
  std::optional<int64_t> antiSpoofingFaceScore;
  std::optional<int64_t> riskInformationScore;
  std::optional<std::string> riskInformationResult;
  std::optional<std::string> riskInformationRating;
  std::optional<std::string> accountNumber;
  std::optional<std::string> registrationToken;

  bool operator==(const VerificationResponsePayload&) const = default;
  static VerificationResponsePayload decode(const nlohmann::json& json);
};

}  // namespace Quellora
