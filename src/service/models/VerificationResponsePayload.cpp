/*
 * Decodes the flat reply record: an optional envelope object, followed by independent optional
 * scores and text fields. Each field is read on its own, so a missing one leaves only that member
 * empty.
 */
#include "service/models/VerificationResponsePayload.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

VerificationResponsePayload::VerificationData VerificationResponsePayload::VerificationData::decode(
    const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  // The envelope needs statusCode and message and may carry a payload text. statusCode is checked
  // first.
  const int64_t statusCode = fields.requireInt("statusCode");
  std::string message = fields.requireString("message");
  return {statusCode, std::move(message), fields.optionalString("payload")};
}

VerificationResponsePayload VerificationResponsePayload::decode(const nlohmann::json& json) {
  const JSONFields fields(json);
  VerificationResponsePayload payload;
  // With no "verificationData" object the envelope stays empty. When it is there, its required
  // fields must be present, and the path "verificationData" is passed down.
  if (const auto* data = fields.optionalObject("verificationData")) {
    payload.verificationData = VerificationData::decode(*data, "verificationData");
  }
  // personScore is a double, while the other scores are integers.
  payload.personScore = fields.optionalDouble("personScore");
  payload.personResult = fields.optionalString("personResult");
  payload.personRating = fields.optionalString("personRating");
  payload.personRiskScore = fields.optionalInt("personRiskScore");
  payload.documentStatus = fields.optionalString("documentStatus");
  payload.documentScore = fields.optionalInt("documentScore");
  payload.faceMatchCore = fields.optionalInt("faceMatchCore");
  payload.antiSpoofingFaceScore = fields.optionalInt("antiSpoofingFaceScore");
  payload.riskInformationScore = fields.optionalInt("riskInformationScore");
  payload.riskInformationResult = fields.optionalString("riskInformationResult");
  payload.riskInformationRating = fields.optionalString("riskInformationRating");
  payload.accountNumber = fields.optionalString("accountNumber");
  payload.registrationToken = fields.optionalString("registrationToken");
  return payload;
}

}  // namespace Quellora
