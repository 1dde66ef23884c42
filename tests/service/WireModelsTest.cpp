/*
 * Tests the wire models' JSON coding. Strict types throw DecodingError with a kind, a dotted
 * coding path and a description. Lenient types fall back to defaults. Request types render string
 * bodies with their own defaults. DocumentRecaptureType maps codes and messages. failureOf runs a
 * decode and returns the error's fields. kDocumentBranch and riskBranch are valid documents; each
 * test copies one of them and breaks a single field to see which path is reported.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "quellora/ApprovalRequest.h"
#include "quellora/ApprovalRequestTestingRequest.h"
#include "quellora/ApprovalRequestTestingResponse.h"
#include "quellora/ApprovalResultData.h"
#include "quellora/AuthenticationDecisionRequest.h"
#include "quellora/AuthenticationDecisionResultData.h"
#include "quellora/AuthenticationRequest.h"
#include "quellora/AuthenticationResponse.h"
#include "quellora/DocumentRecaptureType.h"
#include "quellora/VerificationRequest.h"
#include "quellora/VerificationResult.h"
#include "sdk/DecodingError.h"
#include "sdk/JSONFields.h"
#include "service/HostResponse.h"
#include "service/models/AuthenticationPayload.h"
#include "service/models/DocumentData.h"
#include "service/models/OktaRegistrationRequest.h"
#include "service/models/OktaRegistrationResponse.h"
#include "service/models/RiskData.h"
#include "service/models/VerificationResponsePayload.h"

using namespace Quellora;
using nlohmann::json;
using Kind = DecodingError::Kind;

namespace {
// Copies of the caught error's kind, dotted coding path and debug description, kept so tests can
// compare them after the catch.
struct Failure {
  Kind kind;
  std::string path;
  std::string description;
};

// The decoding error `decode` throws; fails the test when it decodes.
Failure failureOf(const std::function<void()>& decode) {
  // Only DecodingError is caught; any other exception leaves the test through gtest's own
  // handling.
  try {
    decode();
  } catch (const DecodingError& error) {
    return {error.kind(), error.codingPath(), error.debugDescription()};
  }
  // ADD_FAILURE does not stop the test, so a placeholder with an empty path is returned; the
  // caller's comparisons then fail as well instead of crashing.
  ADD_FAILURE() << "decoded";
  return {Kind::dataCorrupted, "", ""};
}

// A valid documentData branch whose scores are whole numbers, since the strict decoder rejects
// fractional ones.
const json kDocumentBranch = json::parse(R"({"documentData": {"statusCode": 200, "message": "ok", "payload":
  {"document_data": {"documentStatus": "PASS", "documentScore": 91, "faceMatchScore": 88, "antiSpoofingFaceScore": 97}}}})");

// Parsed again on each call, so each test gets its own copy to change.
json riskBranch() {
  return json::parse(R"({"riskData": {
    "personSearchDataResults": {"personsearch_data": {"PersonSearchScore": 72, "PersonSearchResult": "match",
      "PersonSearchRating": "low", "PersonSearchEntityId": "e-1", "PersonSearchInternalId": "i-1"}},
    "informationSearchDataResults": {"informationsearch_data": {"RiskInformationScore": 12,
      "RiskInformationResult": "clear", "RiskInformationRating": "low"}}}})");
}
}  // namespace

// Only 600 to 604 map to a type; 605, 599, 200 and 400 give nullopt. Codes 600 and 601 depend on
// the flag (the passport column goes with true), while 602 to 604 are the same for both kinds.
TEST(DocumentRecaptureType, CodeMappingFollowsTheDocumentKind) {
  using T = DocumentRecaptureType;
  struct Case {
    int64_t code;
    std::optional<T> passport;
    std::optional<T> stateId;
  };
  const Case cases[] = {
      {600, T::passportOCRError, T::stateIdFrontError}, {601, T::passportMRZError, T::stateIdBarcodeError},
      {602, T::stateIdBackError, T::stateIdBackError},  {603, T::imageQualityError, T::imageQualityError},
      {604, T::nfcTimeoutError, T::nfcTimeoutError},    {605, std::nullopt, std::nullopt},
      {200, std::nullopt, std::nullopt},                {400, std::nullopt, std::nullopt},
      {599, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(T::fromHttpErrorCode(c.code, true), c.passport);
    EXPECT_EQ(T::fromHttpErrorCode(c.code, false), c.stateId);
  }
}

// The words are tested in a fixed order. "OCR failed on front" gives stateIdFrontError for state
// IDs through "front", but plain "OCR failed" gives generalAPIError. "thanks for the feedback"
// hits "back" inside "feedback", so matching is by substring, and "Low QUALITY" shows it ignores
// case.
TEST(DocumentRecaptureType, MessageMappingTestsWordsInOrder) {
  using T = DocumentRecaptureType;
  struct Case {
    const char* message;
    T passport;
    T stateId;
  };
  const Case cases[] = {
      {"Bad MRZ read", T::passportMRZError, T::passportMRZError},
      {"OCR failed on front", T::passportOCRError, T::stateIdFrontError},
      {"OCR failed", T::passportOCRError, T::generalAPIError},
      {"barcode on the back", T::stateIdBarcodeError, T::stateIdBarcodeError},
      {"front is blurred", T::stateIdFrontError, T::stateIdFrontError},
      {"thanks for the feedback", T::stateIdBackError, T::stateIdBackError},
      {"Low QUALITY", T::imageQualityError, T::imageQualityError},
      {"NFC lost", T::nfcTimeoutError, T::nfcTimeoutError},
      {"chip timeout", T::nfcTimeoutError, T::nfcTimeoutError},
      {"", T::generalAPIError, T::generalAPIError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(T::fromErrorMessage(c.message, true), c.passport);
    EXPECT_EQ(T::fromErrorMessage(c.message, false), c.stateId);
  }
  // MRZ and OCR errors share one action text, and back and barcode errors both ask to recapture
  // the back.
  EXPECT_EQ(T(T::passportMRZError).actionText(), T(T::passportOCRError).actionText());
  EXPECT_EQ(T(T::stateIdBackError).actionText(), "Recapture Back");
  EXPECT_EQ(T(T::stateIdBarcodeError).actionText(), "Recapture Back");
  EXPECT_EQ(T(T::nfcTimeoutError).title(), "NFC Read Issue");
  EXPECT_EQ(T(T::generalAPIError).message(), "There was an issue processing your document. Please try capturing again.");
  // The type is hashable and equal values collapse, so three inserts leave two members.
  const std::unordered_set<T> set = {T::nfcTimeoutError, T::nfcTimeoutError, T::generalAPIError};
  EXPECT_EQ(set.size(), 2u);
}

TEST(VerificationResult, DefaultsAndStatusCodes) {
  VerificationResult plain;
  // Setting recaptureType does not set requiresRecapture; the flag stays false.
  plain.recaptureType = DocumentRecaptureType::stateIdBackError;
  EXPECT_FALSE(plain.requiresRecapture);
  EXPECT_FALSE(plain.rawResponse.has_value());
  VerificationResult withText;
  withText.rawResponse = std::string("{\"a\":1}");
  // rawResponse is a std::any, so the stored std::string keeps its own type and must be read with
  // any_cast.
  ASSERT_EQ(withText.rawResponse.type(), typeid(std::string));
  EXPECT_EQ(std::any_cast<std::string>(withText.rawResponse), "{\"a\":1}");

  const auto& cases = allVerificationResults();
  // Eight cases, in order from Failed to Success; PreProccessError and OCRError map to codes 600
  // and 602.
  ASSERT_EQ(cases.size(), 8u);
  EXPECT_EQ(cases.front(), VerificationResults::Failed);
  EXPECT_EQ(cases.back(), VerificationResults::Success);
  EXPECT_EQ(localizedErrorCodes(VerificationResults::PreProccessError), 600);
  EXPECT_EQ(localizedErrorCodes(VerificationResults::OCRError), 602);
  EXPECT_EQ(localizedDescription(VerificationResults::Failed),
            "General error has occured, please GO BACK and try again (400)");
}

TEST(VerificationRequest, RenderingsFillTheirOwnDefaults) {
  VerificationRequest request;
  request.clientId = 42;
  request.deviceId = "dev";
  // documentType defaults to 1 and accountNumber to an empty string.
  EXPECT_EQ(request.documentType, 1);
  EXPECT_EQ(request.accountNumber, "");
  request.documentType.reset();
  request.backImageBase64 = "";
  // Even with documentType reset and clientGroupId never set, the body renders both as "1". Each
  // of the six string fields below is present as "", which gives 11 keys in all.
  const auto body = request.toEncodableBody();
  EXPECT_EQ(body.size(), 11u);
  EXPECT_EQ(body.at("clientGroupId"), "1");
  EXPECT_EQ(body.at("documentType"), "1");
  for (const char* key : {"frontImageBase64", "backImageBase64", "faceImageBase64", "deviceModel", "fcmToken", "oktaId"}) {
    EXPECT_EQ(body.at(key), "") << key;
  }
  // Images are reduced to "Populated" or "Not Populated"; an unset clientGroupId shows as "nil", a
  // set one as its number.
  const json shown = request.toDictionaryWithoutImages();
  EXPECT_EQ(shown["backImageBase64"], "Populated");  // holds a value, even an empty one
  EXPECT_EQ(shown["frontImageBase64"], "Not Populated");
  EXPECT_EQ(shown["clientGroupId"], "nil");
  EXPECT_EQ(shown["clientId"], 42);
  request.clientGroupId = 9;
  EXPECT_EQ(request.toDictionaryWithoutImages()["clientGroupId"], 9);
}

TEST(VerificationRequest, CodingLeavesOutAbsentFields) {
  VerificationRequest request;
  request.clientId = 3;
  request.documentType.reset();
  request.deviceId = "d";
  // Unset optionals are left out: the reset documentType, the images and clientGroupId; the empty
  // accountNumber is kept.
  const json encoded = request.encode();
  EXPECT_EQ(encoded, json({{"clientId", 3}, {"deviceId", "d"}, {"accountNumber", ""}}));
  const auto decoded = VerificationRequest::decode(encoded);
  EXPECT_FALSE(decoded.documentType);  // a missing type decodes to nil, not 1
  EXPECT_FALSE(decoded.clientGroupId);
  // A clientId given as text is a type mismatch, and a missing accountNumber is reported at its
  // own path.
  EXPECT_EQ(failureOf([] { VerificationRequest::decode(json::parse(R"({"clientId":"3","deviceId":"d","accountNumber":""})")); }).kind,
            Kind::typeMismatch);
  EXPECT_EQ(failureOf([] { VerificationRequest::decode(json::parse(R"({"clientId":3,"deviceId":"d"})")); }).path,
            "accountNumber");
}

TEST(DocumentData, StrictDecodingWithPaths) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    Kind kind;
    const char* path;
  };
  // Each case breaks one field of a copy of kDocumentBranch; the path joins nested keys with dots,
  // and the inner payload key must be the snake_case "document_data".
  const Case cases[] = {
      {"status as text", [](json& j) { j["documentData"]["statusCode"] = "200"; }, Kind::typeMismatch,
       "documentData.statusCode"},
      {"no message", [](json& j) { j["documentData"].erase("message"); }, Kind::keyNotFound, "documentData.message"},
      {"wrong inner key", [](json& j) {
         // Moves the inner object under a camelCase key, so only the key name is wrong.
         auto& payload = j["documentData"]["payload"];
         payload["documentData"] = payload["document_data"];
         payload.erase("document_data");
       }, Kind::keyNotFound, "documentData.payload.document_data"},
      {"null score", [](json& j) { j["documentData"]["payload"]["document_data"]["documentScore"] = nullptr; },
       Kind::valueNotFound, "documentData.payload.document_data.documentScore"},
      {"fractional score", [](json& j) { j["documentData"]["payload"]["document_data"]["faceMatchScore"] = 88.5; },
       Kind::typeMismatch, "documentData.payload.document_data.faceMatchScore"},
      {"score beyond 64 bits",
       [](json& j) { j["documentData"]["payload"]["document_data"]["faceMatchScore"] = json::parse("18446744073709551616"); },
       Kind::typeMismatch, "documentData.payload.document_data.faceMatchScore"},
      {"boolean status", [](json& j) { j["documentData"]["payload"]["document_data"]["documentStatus"] = true; },
       Kind::typeMismatch, "documentData.payload.document_data.documentStatus"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json changed = kDocumentBranch;
    c.change(changed);
    const Failure failure = failureOf([&] { DocumentData::decode(changed); });
    EXPECT_EQ(failure.kind, c.kind);
    EXPECT_EQ(failure.path, c.path);
  }
  // A top-level array is a type mismatch, not a missing key.
  EXPECT_EQ(failureOf([] { DocumentData::decode(json::array()); }).kind, Kind::typeMismatch);
}

TEST(DocumentData, RoundTripAndWholePayload) {
  const DocumentData data = DocumentData::decode(kDocumentBranch);
  EXPECT_EQ(data.documentData.payload.documentData.faceMatchScore, 88);
  // Encoding, dumping to text and decoding again gives an equal value.
  EXPECT_EQ(DocumentData::decode(json::parse(data.encode().dump())), data);
  json whole = riskBranch();
  // One object carries both branches plus extra keys; each decoder reads its own branch and
  // ignores the rest.
  whole.update(kDocumentBranch);
  whole["accountNumber"] = "M-1";
  whole["isAccountActive"] = true;
  EXPECT_EQ(DocumentData::decode(whole), data);
  EXPECT_EQ(RiskData::decode(whole).riskData.informationSearchDataResults.informationsearchData.riskInformationScore, 12);
}

TEST(RiskData, ReportPlaceholderAndStrictLeaves) {
  const RiskData plain = RiskData::decode(riskBranch());
  // PersonSearchScore is a double, so 72 and 72.5 both decode, while RiskInformationScore below
  // rejects 72.5.
  EXPECT_DOUBLE_EQ(plain.riskData.personSearchDataResults.personsearchData.personSearchScore, 72.0);
  EXPECT_EQ(RiskData::decode(json::parse(plain.encode().dump())), plain);

  json withNull = riskBranch();
  auto& person = withNull["riskData"]["personSearchDataResults"]["personsearch_data"];
  person["PersonSearchReport"] = nullptr;
  person["PersonSearchScore"] = 72.5;
  const RiskData decoded = RiskData::decode(withNull);
  // A null report decodes to an empty optional, and encoding leaves the key out.
  EXPECT_FALSE(decoded.riskData.personSearchDataResults.personsearchData.personSearchReport);
  EXPECT_DOUBLE_EQ(decoded.riskData.personSearchDataResults.personsearchData.personSearchScore, 72.5);
  EXPECT_FALSE(decoded.encode()["riskData"]["personSearchDataResults"]["personsearch_data"].contains("PersonSearchReport"));

  PersonsearchData built = plain.riskData.personSearchDataResults.personsearchData;
  // An explicit JSONNull is written back as null.
  built.personSearchReport = JSONNull{};
  EXPECT_TRUE(built.encode().at("PersonSearchReport").is_null());

  // Any report other than null, whether an object, text or a number, fails with the JSONNull
  // description at the report's path.
  for (const json& report : {json::object(), json("x"), json(3)}) {
    json changed = riskBranch();
    changed["riskData"]["personSearchDataResults"]["personsearch_data"]["PersonSearchReport"] = report;
    const Failure failure = failureOf([&] { RiskData::decode(changed); });
    EXPECT_EQ(failure.kind, Kind::typeMismatch);
    EXPECT_EQ(failure.description, "Wrong type for JSONNull");
    EXPECT_EQ(failure.path, "riskData.personSearchDataResults.personsearch_data.PersonSearchReport");
  }

  json fractional = riskBranch();
  fractional["riskData"]["informationSearchDataResults"]["informationsearch_data"]["RiskInformationScore"] = 72.5;
  EXPECT_EQ(failureOf([&] { RiskData::decode(fractional); }).kind, Kind::typeMismatch);
  json noInternal = riskBranch();
  noInternal["riskData"]["personSearchDataResults"]["personsearch_data"].erase("PersonSearchInternalId");
  EXPECT_EQ(failureOf([&] { RiskData::decode(noInternal); }).kind, Kind::keyNotFound);
  json oneBranch = riskBranch();
  oneBranch["riskData"].erase("informationSearchDataResults");
  // A missing branch is reported at the branch's own path.
  EXPECT_EQ(failureOf([&] { RiskData::decode(oneBranch); }).path, "riskData.informationSearchDataResults");
  // Leaf keys are matched by case, so lowerCamel names fail at the first expected key,
  // PersonSearchScore.
  const json lowerCamel = json::parse(R"({"riskData": {"personSearchDataResults": {"personsearch_data":
    {"personSearchScore": 1, "personSearchResult": "r", "personSearchRating": "g"}}}})");
  EXPECT_EQ(failureOf([&] { RiskData::decode(lowerCamel); }).path,
            "riskData.personSearchDataResults.personsearch_data.PersonSearchScore");
}

TEST(VerificationResponsePayload, FlatOptionalFields) {
  // Every field is optional, so an empty object decodes to the default value.
  EXPECT_EQ(VerificationResponsePayload::decode(json::object()), VerificationResponsePayload{});
  const auto snake = VerificationResponsePayload::decode(json::parse(R"({"verification_data": {"statusCode": 1}})"));
  // The snake_case envelope key is not read here; only "verificationData" is.
  EXPECT_FALSE(snake.verificationData);
  const auto flat = VerificationResponsePayload::decode(
      json::parse(R"({"faceMatchScore": 5, "personScore": 87, "verificationData": null, "accountNumber": "M"})"));
  // The key "faceMatchScore" does not fill faceMatchCore, and a null verificationData stays empty.
  EXPECT_FALSE(flat.faceMatchCore);
  EXPECT_DOUBLE_EQ(*flat.personScore, 87.0);
  EXPECT_EQ(flat.accountNumber, "M");
  const auto nested = VerificationResponsePayload::decode(
      json::parse(R"({"verificationData": {"statusCode": 600, "message": "m", "payload": null}})"));
  ASSERT_TRUE(nested.verificationData);
  EXPECT_FALSE(nested.verificationData->payload);
  // Optional fields are still typed, and a nested verificationData must have a message and an
  // integer status.
  EXPECT_EQ(failureOf([] { VerificationResponsePayload::decode(json::parse(R"({"personScore": "87"})")); }).kind,
            Kind::typeMismatch);
  EXPECT_EQ(failureOf([] { VerificationResponsePayload::decode(json::parse(R"({"verificationData": {"statusCode": 1}})")); }).path,
            "verificationData.message");
  EXPECT_EQ(failureOf([] { VerificationResponsePayload::decode(json::parse(R"({"verificationData": {"statusCode": "1", "message": ""}})")); }).kind,
            Kind::typeMismatch);
}

TEST(LenientInteger, WholeTextOnly) {
  struct Case {
    json value;
    std::optional<int64_t> expected;
  };
  // Integers pass. Text passes only when all of it is decimal digits with an optional sign.
  // Spaces, hex, empty text, a bare sign, values past the int64 range, fractions, null, booleans
  // and unsigned values above INT64_MAX all give nullopt.
  const Case cases[] = {
      {42, 42},          {"42", 42},           {"-7", -7},         {"+7", 7},          {" 42", std::nullopt},
      {"42 ", std::nullopt}, {"4 2", std::nullopt}, {"0x1F", std::nullopt}, {"x17", std::nullopt}, {"", std::nullopt},
      {"-", std::nullopt},   {"9223372036854775807", INT64_MAX}, {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", INT64_MIN}, {200.5, std::nullopt}, {nullptr, std::nullopt}, {true, std::nullopt},
      {json::parse("18446744073709551615"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(lenientInteger(c.value), c.expected);
  }
}

TEST(ApprovalModels, BodiesAndLenientReplies) {
  // Default fields still render, as "1", "0" or "".
  EXPECT_EQ(ApprovalRequest{}.toEncodableBody(),
            (std::map<std::string, std::string>{
                {"clientId", "1"}, {"clientGroupId", "1"}, {"deviceId", ""}, {"requestId", "0"}, {"responseValue", ""}}));
  // Positional order: clientId, clientGroupId, deviceId, requestId, responseValue, as the body
  // checks show.
  const ApprovalRequest request{-5, 9, "dev", 42, "Approved"};
  EXPECT_EQ(request.toEncodableBody().at("clientId"), "-5");
  EXPECT_EQ(request.toEncodableBody().at("requestId"), "42");
  EXPECT_EQ(ApprovalRequest::decode(request.encode()), request);
  // Yet a default request encodes to an empty object, so default fields are left out of the JSON.
  EXPECT_EQ(ApprovalRequest{}.encode(), json::object());

  // The reply is lenient: numbers given as text are read as integers.
  const auto reply = ApprovalResultData::decode(json::parse(
      R"({"statusCode": "200", "message": "ok", "requestId": 42, "clientId": "7", "clientGroupId": 9, "responseValue": "Approved"})"));
  EXPECT_EQ(reply, (ApprovalResultData{200, "ok", 42, 7, 9, "Approved"}));
  // Text that is not a whole integer, and missing fields, fall back to 0.
  const auto empty = ApprovalResultData::decode(json::parse(R"({"message": "", "responseValue": "", "statusCode": "2 00"})"));
  EXPECT_EQ(empty, (ApprovalResultData{0, "", 0, 0, 0, ""}));
  // message is still required, even in this lenient reply.
  EXPECT_EQ(failureOf([] { ApprovalResultData::decode(json::parse(R"({"statusCode": 200, "responseValue": "x"})")); }).path,
            "message");
  EXPECT_EQ(failureOf([] { ApprovalResultData::decode(json::parse(R"("text")")); }).kind, Kind::typeMismatch);
}

TEST(AuthenticationDecisionModels, BodiesAndLenientReplies) {
  // The body always names the provider "Okta", but encode leaves provider out when it is unset.
  EXPECT_EQ(AuthenticationDecisionRequest{}.toEncodableBody(),
            (std::map<std::string, std::string>{{"challengeId", "0"},
                                                {"userId", ""},
                                                {"userResponse", ""},
                                                {"stateToken", ""},
                                                {"provider", "Okta"}}));
  AuthenticationDecisionRequest noProvider;
  noProvider.challengeId = 1;
  EXPECT_FALSE(noProvider.encode().contains("provider"));
  const auto text = AuthenticationDecisionResultData::decode(json::parse(
      R"({"status": "SUCCESS", "message": "ok", "challengeId": "17", "userId": "m1", "userResponse": "APPROVED"})"));
  EXPECT_EQ(text, (AuthenticationDecisionResultData{"SUCCESS", "ok", 17, "m1", "APPROVED"}));
  EXPECT_EQ(AuthenticationDecisionResultData::decode(json::parse(R"({"challengeId": 17})")).challengeId, 17);
  // Bad values fall back to defaults: the id text "x17" is not a whole integer, and a numeric
  // status is dropped.
  const auto odd = AuthenticationDecisionResultData::decode(json::parse(R"({"challengeId": "x17", "status": 5})"));
  EXPECT_EQ(odd, AuthenticationDecisionResultData{});
  EXPECT_EQ(failureOf([] { AuthenticationDecisionResultData::decode(json::array()); }).kind, Kind::typeMismatch);
}

TEST(ApprovalTestingModels, StrictAnswerWithMirror) {
  const ApprovalRequestTestingRequest request{1, 2, "D", "Approval Request", "This is a test approval request."};
  // timeout defaults to 30 but is required when decoding.
  EXPECT_EQ(request.timeout, 30);
  EXPECT_EQ(ApprovalRequestTestingRequest::decode(request.encode()), request);
  json noTimeout = request.encode();
  noTimeout.erase("timeout");
  EXPECT_EQ(failureOf([&] { ApprovalRequestTestingRequest::decode(noTimeout); }).path, "timeout");

  // A default response mirrors status 0.
  EXPECT_EQ(ApprovalRequestTestingResponse().approvalRequestTestingRequest().statusCode, 0);
  const auto answer = ApprovalRequestTestingResponse::decode(json::parse(R"({"requestId": 5, "success": true, "extra": 1})"));
  EXPECT_EQ(answer.approvalData(), (ApprovalRequestData{5, true}));
  // The mirror turns success into 200 "Success" and failure into "Failed"; the extra key is
  // ignored.
  const HostResponse mirror = answer.approvalRequestTestingRequest();
  EXPECT_EQ(mirror.statusCode, 200);
  EXPECT_EQ(mirror.message, "Success");
  EXPECT_EQ(ApprovalRequestTestingResponse::decode(json::parse(R"({"requestId": 5, "success": false})"))
                .approvalRequestTestingRequest()
                .message,
            "Failed");
  // success is required, and requestId must be a JSON integer, not text.
  EXPECT_EQ(failureOf([] { ApprovalRequestTestingResponse::decode(json::parse(R"({"requestId": 17})")); }).path,
            "success");
  EXPECT_EQ(failureOf([] { ApprovalRequestTestingResponse::decode(json::parse(R"({"requestId": "42", "success": true})")); }).kind,
            Kind::typeMismatch);
}

TEST(AuthenticationModels, StrictRequestReplyAndPayload) {
  const AuthenticationRequest request{7, 9, "M-1", "D-1", "x86_64", std::nullopt};
  // An unset fcmToken is left out of the encoding.
  EXPECT_FALSE(request.encode().contains("fcmToken"));
  EXPECT_EQ(AuthenticationRequest::decode(request.encode()), request);
  EXPECT_EQ(failureOf([] { AuthenticationRequest::decode(json::parse(R"({"clientId": "7"})")); }).kind,
            Kind::typeMismatch);

  const auto reply = AuthenticationResponse::decode(
      json::parse(R"({"authentication_data": {"statusCode": 200, "message": "ok", "payload": "[]"}, "x": 1})"));
  EXPECT_EQ(reply.authenticationData(), (AuthenticationResponse::AuthenticationData{200, "ok", "[]"}));
  // Each must fail: no envelope, a status given as text, no message, and a null payload, since
  // payload must be text here.
  const char* bad[] = {R"({})", R"({"authentication_data": {"statusCode": "200", "message": "", "payload": ""}})",
                       R"({"authentication_data": {"statusCode": 200, "payload": ""}})",
                       R"({"authentication_data": {"statusCode": 200, "message": "", "payload": null}})"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // The result is ignored, because failureOf already fails the test if the text decodes.
    failureOf([&] { AuthenticationResponse::decode(json::parse(text)); });
  }

  const AuthenticationPayload account{12, 1, "D-1"};
  // Keys are PascalCase and matched by case, so "AccountID" is reported as a missing AccountId.
  EXPECT_EQ(account.encode(), json::parse(R"({"AccountId": 12, "AccountActive": 1, "DeviceId": "D-1"})"));
  EXPECT_EQ(AuthenticationPayload::decode(account.encode()), account);
  EXPECT_EQ(failureOf([] { AuthenticationPayload::decode(json::parse(R"({"AccountID": 1, "AccountActive": 1, "DeviceId": ""})")); }).path,
            "AccountId");
}

TEST(OktaModels, OptionalMembersAndResultRules) {
  const OktaRegistrationRequest bare{std::nullopt, std::nullopt, std::nullopt, "M-1"};
  // Unset optionals are left out of the body, while an empty string such as userEmail is kept.
  EXPECT_EQ(bare.toEncodableBody(), (std::map<std::string, std::string>{{"memberId", "M-1"}}));
  const OktaRegistrationRequest full{"u", "", "+1", "M-1"};
  EXPECT_EQ(full.toEncodableBody().size(), 4u);
  EXPECT_EQ(full.toEncodableBody().at("userEmail"), "");
  EXPECT_EQ(OktaRegistrationRequest::decode(full.encode()), full);
  // memberId is the one required field.
  EXPECT_EQ(failureOf([] { OktaRegistrationRequest::decode(json::object()); }).path, "memberId");

  struct Case {
    const char* reply;
    bool successful;
    const char* message;
  };
  // "success" passes in any case, but a trailing space fails. On success the message is used, even
  // if an error is present. On failure the error comes first, then the message, then the default
  // text.
  const Case cases[] = {
      {R"({"status": "success"})", true, "Okta registration successful"},
      {R"({"status": "SUCCESS", "message": "done", "error": "e"})", true, "done"},
      {R"({"status": "SUCCESS "})", false, "Okta registration failed"},
      {R"({"status": "FAILURE", "message": "m"})", false, "m"},
      {R"({"status": "FAILURE", "message": "m", "error": "e"})", false, "e"},
      {R"({"status": null})", false, "Okta registration failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    const auto response = OktaRegistrationResponse::decode(json::parse(c.reply));
    EXPECT_EQ(response.isSuccessful(), c.successful);
    EXPECT_EQ(response.resultMessage(), c.message);
  }
  const auto missing = OktaRegistrationResponse::decode(json::parse(R"({"missing": ["email", "phone"], "hint": "h"})"));
  EXPECT_EQ(missing.missing, (std::vector<std::string>{"email", "phone"}));
  EXPECT_EQ(OktaRegistrationResponse::decode(missing.encode()), missing);
  // An element of the wrong type is reported by index, as "missing.1".
  EXPECT_EQ(failureOf([] { OktaRegistrationResponse::decode(json::parse(R"({"missing": ["a", 1]})")); }).path,
            "missing.1");
  EXPECT_EQ(failureOf([] { OktaRegistrationResponse::decode(json::parse(R"({"status": 1})")); }).kind,
            Kind::typeMismatch);
}
