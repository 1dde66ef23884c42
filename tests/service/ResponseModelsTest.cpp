/*
 * Checks the strict JSON decoding of the service's response models, the JSON helper functions, the
 * JSONNull type, path-to-MIME-type lookup and the network error texts. A decoding failure surfaces
 * as a DecodingError carrying a Kind, and decodingKind turns a throwing call into that Kind, so
 * table rows can compare it directly. The rows cover wrong types, missing keys, explicit nulls,
 * non-object input and extra keys; decoding accepts extra keys and drops them again on encode.
 */
#include <gtest/gtest.h>

#include <optional>
#include <type_traits>

#include "service/ApiGatewayResponse.h"
#include "service/HealthCheckResponse.h"
#include "service/HostResponse.h"
#include "service/JSONHelpers.h"
#include "service/LambdaResponse.h"
#include "service/models/RiskData.h"
#include "service/NetworkErrors.h"
#include "service/ResponseHandler.h"

using namespace Quellora;
using nlohmann::json;
using Kind = DecodingError::Kind;

namespace {
// Runs decode and returns the Kind of the DecodingError it throws. If nothing throws, it records a
// test failure and returns dataCorrupted only so the caller still has a value to compare.
template <class F>
Kind decodingKind(F&& decode) {
  try {
    decode();
  } catch (const DecodingError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "decoded";
  return Kind::dataCorrupted;
}
}  // namespace

TEST(HostResponse, OptionalFieldsComeAndGo) {
  // An explicit null for message is treated like an absent key, and the unknown "extra" key is
  // ignored rather than refused.
  const auto response = HostResponse::decode(json::parse(R"({"statusCode": 200, "message": null, "extra": 1})"));
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_FALSE(response.message);
  EXPECT_FALSE(response.payload);
  // encode writes only the fields that are present, so the null message and the dropped extra key
  // leave just statusCode.
  EXPECT_EQ(response.encode(), json::parse(R"({"statusCode": 200})"));
  // A default-constructed handler still encodes statusCode, with the value 0.
  EXPECT_EQ(ResponseHandler().encode(), json::parse(R"({"statusCode": 0})"));
  const ResponseHandler handler(json::parse(R"({"statusCode": 5, "payload": "p"})"));
  EXPECT_EQ(handler.payload, "p");
}

TEST(ResponseModels, StrictDecodingTable) {
  struct Case {
    const char* text;
    Kind kind;
  };
  // Every row must fail with the same Kind through HostResponse::decode and through the
  // ResponseHandler constructor, which keeps both paths to the same rules: a string or fractional
  // status is typeMismatch, a missing status is keyNotFound, an explicit null status is
  // valueNotFound, and non-object input is typeMismatch.
  const Case hostCases[] = {
      {R"({"statusCode": "200"})", Kind::typeMismatch},
      {R"({"statusCode": 200.5})", Kind::typeMismatch},
      {R"({"message": "x"})", Kind::keyNotFound},
      {R"({"statusCode": null})", Kind::valueNotFound},
      {R"({"statusCode": 1, "message": 3})", Kind::typeMismatch},
      {R"([1])", Kind::typeMismatch},
  };
  for (const auto& c : hostCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decodingKind([&] { HostResponse::decode(json::parse(c.text)); }), c.kind);
    EXPECT_EQ(decodingKind([&] { ResponseHandler handler(json::parse(c.text)); }), c.kind);
  }
  // Unlike HostResponse, HealthCheckResponse requires message, so a status on its own is
  // keyNotFound.
  EXPECT_EQ(decodingKind([] { HealthCheckResponse::decode(json::parse(R"({"statusCode": 1})")); }), Kind::keyNotFound);
  EXPECT_EQ(HealthCheckResponse::decode(json::parse(R"({"statusCode": 1, "message": "up", "x": 2})")).message, "up");
  // Header values must be strings; a number inside headers fails the whole decode instead of being
  // skipped.
  EXPECT_EQ(decodingKind([] { ApiGatewayResponse::decode(json::parse(R"({"statusCode": 1, "headers": {"a": 1}})")); }),
            Kind::typeMismatch);
  // A null headers value decodes to no headers rather than an empty map.
  EXPECT_FALSE(ApiGatewayResponse::decode(json::parse(R"({"statusCode": 1, "headers": null})")).headers);
  const auto gateway = ApiGatewayResponse::decode(json::parse(R"({"statusCode": 1, "headers": {"a": "b"}})"));
  EXPECT_EQ(gateway.headers->at("a"), "b");
  EXPECT_EQ(gateway.encode(), json::parse(R"({"statusCode": 1, "headers": {"a": "b"}})"));
}

TEST(LambdaResponse, EnvelopeIsStrictAndItsBodyMustBeJSON) {
  // The envelope's body is JSON text held inside a string; bodyJSON parses it only when asked, so
  // decode itself never looks inside it.
  const auto envelope = LambdaResponse::decode(json::parse(R"({"statusCode": 500, "body": "{\"ok\": true}"})"));
  EXPECT_EQ(envelope.statusCode, 500);
  EXPECT_EQ(envelope.bodyJSON(), json::parse(R"({"ok": true})"));
  EXPECT_EQ(decodingKind([] { LambdaResponse::decode(json::parse(R"({"statusCode": 200})")); }), Kind::keyNotFound);
  // An object in place of the body string is a typeMismatch, even though it is valid JSON.
  EXPECT_EQ(decodingKind([] { LambdaResponse::decode(json::parse(R"({"statusCode": 200, "body": {}})")); }),
            Kind::typeMismatch);
  EXPECT_EQ(decodingKind([] { LambdaResponse::decode(json::parse(R"({"statusCode": "200", "body": ""})")); }),
            Kind::typeMismatch);
  // A body that does not parse as JSON fails at bodyJSON time, with dataCorrupted rather than
  // typeMismatch.
  EXPECT_EQ(decodingKind([] { LambdaResponse{200, "not json"}.bodyJSON(); }), Kind::dataCorrupted);
}

TEST(JSONHelpers, ToJSONParseAndDictionary) {
  EXPECT_TRUE(toJSON(R"({"a": [1, 2]})")->is_object());
  EXPECT_TRUE(toJSON("[]")->is_array());
  // toJSON accepts only objects and arrays; a bare number, a bare string, null, truncated text and
  // the empty string all give no value.
  for (const char* bad : {"3", "\"text\"", "{", "", "null"}) EXPECT_FALSE(toJSON(bad)) << bad;

  EXPECT_EQ(parse<HostResponse>(R"({"statusCode": 7})")->statusCode, 7);
  // parse gives no value both when a required key is missing and when the text does not parse at
  // all.
  EXPECT_FALSE(parse<HostResponse>(R"({"status": 7})"));
  EXPECT_FALSE(parse<HostResponse>("nonsense"));

  // dictionary returns the encoded fields as a map; both fields of this response are present, so
  // the size is 2.
  const auto fields = dictionary(HealthCheckResponse{200, "ok"});
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->size(), 2u);
  EXPECT_EQ((*fields)["message"], "ok");
}

TEST(JSONNull, DecodesOnlyNull) {
  EXPECT_EQ(JSONNull::decode(nullptr), JSONNull());
  EXPECT_TRUE(JSONNull().encode().is_null());
  EXPECT_EQ(JSONNull().hash(), JSONNull().hash());
  // Every non-null value, including 0, the empty string and an empty object, is refused with
  // typeMismatch and the same debug description.
  for (const json& value : {json(0), json(""), json::object()}) {
    try {
      JSONNull::decode(value);
      ADD_FAILURE() << value.dump();
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), Kind::typeMismatch);
      EXPECT_EQ(error.debugDescription(), "Wrong type for JSONNull");
    }
  }
}

TEST(JSONNull, TheRiskReportUsesTheOneType) {
  // The static_assert fixes the field's type at compile time, so changing it breaks the build
  // instead of a runtime check.
  static_assert(std::is_same_v<decltype(PersonsearchData::personSearchReport), std::optional<JSONNull>>);
  PersonsearchData data;
  // Decoding null with the extra name argument still yields a value, so the optional field ends up
  // present and holding null.
  data.personSearchReport = JSONNull::decode(nullptr, "PersonSearchReport");
  EXPECT_TRUE(data.personSearchReport->encode().is_null());
}

TEST(JSONHelpers, MimeTypes) {
  // The lookup ignores letter case (JPG, WOFF2), uses only the last extension (tar.gz gives gzip),
  // ignores a dot in a directory name, and falls back to octet-stream when there is no extension,
  // a trailing dot, or an unknown extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/tmp/face.png", "image/png"},    {"photo.JPG", "image/jpeg"},
      {"mesh/segment.obj", "model/obj"}, {"archive.tar.gz", "application/gzip"},
      {"report.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"voice.ogg", "audio/ogg"},        {"fonts/Body.WOFF2", "font/woff2"},
      {"backup.7z", "application/x-7z-compressed"},
      {"noextension", "application/octet-stream"}, {"trailingdot.", "application/octet-stream"},
      {"file.unknownext", "application/octet-stream"}, {"dir.png/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(mimeTypeForPath(path), type) << path;
}

TEST(NetworkErrors, Texts) {
  // serverError puts the status code at the end of its what() text.
  EXPECT_STREQ(NetworkErrors::serverError(503).what(), "Server error with status code: 503");
  EXPECT_EQ(NetworkErrors(NetworkErrors::Kind::invalidResponse).localizedDescription(), "Invalid response from server");
  EXPECT_EQ(NetworkErrors(NetworkErrors::Kind::decodingError).localizedDescription(), "Failed to decode response");
  EXPECT_EQ(NetworkErrors(NetworkErrors::Kind::invalidURL).localizedDescription(), "Invalid URL");
  EXPECT_EQ(NetworkErrors(NetworkErrors::Kind::noData).localizedDescription(), "No data received");
  EXPECT_EQ(NetworkErrors(NetworkErrors::Kind::invalidBody).localizedDescription(), "Invalid body");
}
