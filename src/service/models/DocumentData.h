#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

// The document branch of the verification success payload:
// {"documentData": {"statusCode", "message", "payload": {"document_data": {...}}}}.
// Every field is required; decoding is strict and throws DecodingError with the path.
namespace Quellora {

struct PayloadDocumentData {
  std::string documentStatus;
  int64_t documentScore = 0;
  int64_t faceMatchScore = 0;
  int64_t antiSpoofingFaceScore = 0;

  bool operator==(const PayloadDocumentData&) const = default;
  static PayloadDocumentData decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
};

struct Payload {
  PayloadDocumentData documentData;  // "document_data"

  bool operator==(const Payload&) const = default;
  static Payload decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
};

struct DocumentDataClass {
  int64_t statusCode = 0;
  std::string message;
  Payload payload;

  bool operator==(const DocumentDataClass&) const = default;
  static DocumentDataClass decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
};

struct DocumentData {
  DocumentDataClass documentData;

  bool operator==(const DocumentData&) const = default;
  static DocumentData decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
};

}  // namespace Quellora
