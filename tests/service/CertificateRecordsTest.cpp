#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "service/CSRResult.h"
#include "service/CertError.h"
#include "service/LoadCertificateRequest.h"
#include "service/LoadCertificateResponse.h"
#include "sdk/DecodingError.h"
#include "ServiceTestSupport.h"

using namespace Quellora;
using nlohmann::json;

TEST(LoadCertificateRequest, EncodesDeviceIdAndCsr) {
  const LoadCertificateRequest request{"device-1", "-----BEGIN CERTIFICATE REQUEST-----\nAA==\n-----END CERTIFICATE REQUEST-----"};
  EXPECT_EQ(request.encode(),
            json::parse(R"({"deviceId":"device-1","csr":"-----BEGIN CERTIFICATE REQUEST-----\nAA==\n-----END CERTIFICATE REQUEST-----"})"));
  EXPECT_EQ(LoadCertificateRequest::decode(request.encode()), request);
  EXPECT_EQ(LoadCertificateRequest({"", ""}).encode().dump(), R"({"csr":"","deviceId":""})");
}

TEST(LoadCertificateRequest, DecodingNeedsBothStrings) {
  for (const char* text : {R"({"deviceId":"d"})", R"({"csr":"c"})", R"({"deviceId":1,"csr":"c"})",
                           R"({"deviceId":"d","csr":null})", R"([])"}) {
    EXPECT_THROW(LoadCertificateRequest::decode(json::parse(text)), DecodingError) << text;
  }
}

TEST(LoadCertificateResponse, DecodesRequiredAndOptionalFields) {
  const auto full = LoadCertificateResponse::decode(json::parse(R"({"statusCode":200,"message":"ok","certificate":"PEM",
                                    "certificateChain":"CHAIN", "deviceId":"device-1","extra":[1,2]})"));
  EXPECT_EQ(full, (LoadCertificateResponse{200, "ok", "PEM", "CHAIN", "device-1"}));

  const auto minimal = LoadCertificateResponse::decode(json::parse(R"({"statusCode":-1,"message":"","certificate":""})"));
  EXPECT_EQ(minimal, (LoadCertificateResponse{-1, "", "", std::nullopt, std::nullopt}));

  const auto nulls = LoadCertificateResponse::decode(json::parse(R"({"statusCode":201,"message":"m","certificate":"c","certificateChain":null,"deviceId":null})"));
  EXPECT_FALSE(nulls.certificateChain);
  EXPECT_FALSE(nulls.deviceId);

  EXPECT_EQ(LoadCertificateResponse::decode(json::parse(R"({"statusCode":200.0,"message":"m","certificate":"c"})")).statusCode,
            200);
  EXPECT_EQ(LoadCertificateResponse::decode(json::parse(R"({"statusCode":9223372036854775807,"message":"m","certificate":"c"})"))
                .statusCode,
            INT64_MAX);
}

TEST(LoadCertificateResponse, BadRepliesFailToDecode) {
  for (const char* text : {
           R"({"message":"m","certificate":"c"})",
           R"({"statusCode":200,"certificate":"c"})",
           R"({"statusCode":200,"message":"m"})",
           R"({"statusCode":null,"message":"m","certificate":"c"})",
           R"({"statusCode":200,"message":"m","certificate":null})",
           R"({"statusCode":"200","message":"m","certificate":"c"})",
           R"({"statusCode":200.5,"message":"m","certificate":"c"})",
           R"({"statusCode":true,"message":"m","certificate":"c"})",
           R"({"statusCode":9223372036854775808,"message":"m","certificate":"c"})",
           R"({"statusCode":1e300,"message":"m","certificate":"c"})",
           R"({"statusCode":200,"message":"m","certificate":7})",
           R"({"statusCode":200,"message":"m","certificate":"c","certificateChain":5})",
           R"({"statusCode":200,"message":"m","certificate":"c","deviceId":{}})",
           R"("just text")",
       }) {
    EXPECT_THROW(LoadCertificateResponse::decode(json::parse(text)), DecodingError) << text;
  }
}

TEST(CertError, DescriptionsAndCaseNames) {
  using Kind = CertError::Kind;
  const struct {
    Kind kind;
    const char* name;
    const char* description;
  } rows[] = {
      {Kind::keyGenerationFailed, "keyGenerationFailed", "Failed to generate private key"},
      {Kind::certificateGenerationFailed, "certificateGenerationFailed", "Failed to generate certificate"},
      {Kind::certificateNotFound, "certificateNotFound", "Certificate not found in keychain"},
      {Kind::importFailed, "importFailed", "Failed to import certificate"},
      {Kind::invalidCertificate, "invalidCertificate", "Invalid certificate data"},
      {Kind::registrationFailed, "registrationFailed", "Failed to register certificate with server"},
      {Kind::storageFailed, "storageFailed", "Failed to store certificate in keychain"},
      {Kind::csrGenerationFailed, "csrGenerationFailed", "Failed to generate CSR"},
      {Kind::invalidResponse, "invalidResponse", "Invalid response from server"},
      {Kind::invalidCSR, "invalidCSR", "Invalid CSR data"},
      {Kind::storageError, "storageError", "Failed to store CSR in keychain"},
      {Kind::keySizeLimitExceeded, "keySizeLimitExceeded", "Key size limit exceeded"},
  };
  for (const auto& row : rows) {
    const CertError error(row.kind);
    EXPECT_EQ(error.kind(), row.kind);
    EXPECT_EQ(error.caseName(), row.name);
    const Error& base = error;
    EXPECT_STREQ(base.what(), row.description);
    EXPECT_FALSE(error.underlying());
  }
}

TEST(CertError, NetworkErrorCarriesTheUnderlyingError) {
  const CertError error = CertError::networkError(std::make_exception_ptr(std::runtime_error("The request timed out.")));
  EXPECT_EQ(error.kind(), CertError::Kind::networkError);
  EXPECT_EQ(error.caseName(), "networkError");
  EXPECT_STREQ(error.what(), "Network error: The request timed out.");
  EXPECT_THROW(std::rethrow_exception(error.underlying()), std::runtime_error);
}

TEST(CSRResult, HoldsTheRequestWithItsKeys) {
  const RSAKey& key = Quellora::testing::sharedTestKey();
  const CSRResult result{"PEM", key, key.publicKey().value()};
  EXPECT_EQ(result.csr, "PEM");
  EXPECT_EQ(result.privateKey.keyClass(), RSAKey::KeyClass::privateKey);
  EXPECT_EQ(result.publicKey.externalRepresentation(), key.publicKey()->externalRepresentation());
}
