/*
 * Decodes and encodes the four-level document result. Each decode hands its child the nested
 * object and a path built with pathOf, so a missing field deep inside is reported with its full
 * location. encode rebuilds the same nesting with the same keys, so a decoded value encodes back
 * to the same shape.
 */
#include "service/models/DocumentData.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"

namespace Quellora {

PayloadDocumentData PayloadDocumentData::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  return {fields.requireString("documentStatus"), fields.requireInt("documentScore"),
          fields.requireInt("faceMatchScore"), fields.requireInt("antiSpoofingFaceScore")};
}

nlohmann::json PayloadDocumentData::encode() const {
  return {{"documentStatus", documentStatus},
          {"documentScore", documentScore},
          {"faceMatchScore", faceMatchScore},
          {"antiSpoofingFaceScore", antiSpoofingFaceScore}};
}

Payload Payload::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  // The key at this level is "document_data", while the outer level uses "documentData"; both
  // spellings are required exactly as written.
  return {PayloadDocumentData::decode(fields.requireObject("document_data"), fields.pathOf("document_data"))};
}

nlohmann::json Payload::encode() const { return {{"document_data", documentData.encode()}}; }

DocumentDataClass DocumentDataClass::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  // statusCode and message are read before the payload is decoded, so a missing top-level field is
  // met before anything deeper.
  const int64_t statusCode = fields.requireInt("statusCode");
  std::string message = fields.requireString("message");
  return {statusCode, std::move(message), Payload::decode(fields.requireObject("payload"), fields.pathOf("payload"))};
}

nlohmann::json DocumentDataClass::encode() const {
  return {{"statusCode", statusCode}, {"message", message}, {"payload", payload.encode()}};
}

DocumentData DocumentData::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  return {DocumentDataClass::decode(fields.requireObject("documentData"), fields.pathOf("documentData"))};
}

nlohmann::json DocumentData::encode() const { return {{"documentData", documentData.encode()}}; }

}  // namespace Quellora
