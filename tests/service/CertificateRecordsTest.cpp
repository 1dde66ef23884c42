/*
 * Tests the JSON records exchanged with the certificate service, the CertError type and CSRResult.
 * LoadCertificateRequest must survive an encode/decode round trip. LoadCertificateResponse
 * decoding must reject wrong types and out-of-range status codes, while unknown keys are ignored
 * and null optionals are treated as absent. Each CertError kind is checked for its case name and
 * description. A CSRResult is built from a fixed key pair, and its PEM is unwrapped to confirm
 * that it carries the DER request, which in turn contains the public key.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "sdk/Base64.h"
#include "service/CSRResult.h"
#include "service/DER.h"
#include "service/X509NameOID.h"
#include "service/CertError.h"
#include "service/LoadCertificateRequest.h"
#include "service/LoadCertificateResponse.h"
#include "sdk/DecodingError.h"
#include "ServiceTestSupport.h"

using namespace Quellora;
using nlohmann::json;

TEST(LoadCertificateRequest, EncodesDeviceIdAndCsr) {
  const LoadCertificateRequest request{"device-1", "-----BEGIN CERTIFICATE REQUEST-----\nAA==\n-----END CERTIFICATE REQUEST-----"};
  // The encoded object has exactly the two keys, with the PEM kept verbatim, newlines included.
  EXPECT_EQ(request.encode(),
            json::parse(R"({"deviceId":"device-1","csr":"-----BEGIN CERTIFICATE REQUEST-----\nAA==\n-----END CERTIFICATE REQUEST-----"})"));
  // Decoding what encode produced must give an equal request, so the two functions agree on key
  // names.
  EXPECT_EQ(LoadCertificateRequest::decode(request.encode()), request);
  // nlohmann's default object keeps keys sorted, so dump puts "csr" before "deviceId" whatever
  // order encode used; empty strings are still written rather than dropped.
  EXPECT_EQ(LoadCertificateRequest({"", ""}).encode().dump(), R"({"csr":"","deviceId":""})");
}

TEST(LoadCertificateRequest, DecodingNeedsBothStrings) {
  // Each input breaks one rule: a missing key, a number or null instead of a string, or a
  // top-level array instead of an object.
  for (const char* text : {R"({"deviceId":"d"})", R"({"csr":"c"})", R"({"deviceId":1,"csr":"c"})",
                           R"({"deviceId":"d","csr":null})", R"([])"}) {
    EXPECT_THROW(LoadCertificateRequest::decode(json::parse(text)), DecodingError) << text;
  }
}

TEST(LoadCertificateResponse, DecodesRequiredAndOptionalFields) {
  // The unknown "extra" key is ignored instead of failing the decode.
  const auto full = LoadCertificateResponse::decode(json::parse(R"({"statusCode":200,"message":"ok","certificate":"PEM",
                                    "certificateChain":"CHAIN", "deviceId":"device-1","extra":[1,2]})"));
  EXPECT_EQ(full, (LoadCertificateResponse{200, "ok", "PEM", "CHAIN", "device-1"}));

  // The two optional fields may be absent and decode to nullopt; a negative status code and empty
  // strings are accepted.
  const auto minimal = LoadCertificateResponse::decode(json::parse(R"({"statusCode":-1,"message":"","certificate":""})"));
  EXPECT_EQ(minimal, (LoadCertificateResponse{-1, "", "", std::nullopt, std::nullopt}));

  // An explicit null for an optional field decodes the same as a missing key.
  const auto nulls = LoadCertificateResponse::decode(json::parse(R"({"statusCode":201,"message":"m","certificate":"c","certificateChain":null,"deviceId":null})"));
  EXPECT_FALSE(nulls.certificateChain);
  EXPECT_FALSE(nulls.deviceId);

  // A float with no fractional part, 200.0, is accepted as the integer 200.
  EXPECT_EQ(LoadCertificateResponse::decode(json::parse(R"({"statusCode":200.0,"message":"m","certificate":"c"})")).statusCode,
            200);
  // The largest int64 value is accepted, which bounds statusCode at INT64_MAX.
  EXPECT_EQ(LoadCertificateResponse::decode(json::parse(R"({"statusCode":9223372036854775807,"message":"m","certificate":"c"})"))
                .statusCode,
            INT64_MAX);
}

TEST(LoadCertificateResponse, BadRepliesFailToDecode) {
  // Rejected cases include a missing required key, null in a required field, the status as a
  // string, bool or fraction (200.5), values past INT64_MAX (9223372036854775808 and 1e300), and
  // optional fields of the wrong type.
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
  // Each row ties a kind to the case name and the description expected for it.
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
    // The description must also come through the Error base's what(), not only through CertError
    // itself.
    const Error& base = error;
    EXPECT_STREQ(base.what(), row.description);
    // None of these kinds carries an underlying exception.
    EXPECT_FALSE(error.underlying());
  }
}

TEST(CertError, NetworkErrorCarriesTheUnderlyingError) {
  // networkError wraps any exception_ptr; its message is appended after "Network error: " in
  // what().
  const CertError error = CertError::networkError(std::make_exception_ptr(std::runtime_error("The request timed out.")));
  EXPECT_EQ(error.kind(), CertError::Kind::networkError);
  EXPECT_EQ(error.caseName(), "networkError");
  EXPECT_STREQ(error.what(), "Network error: The request timed out.");
  // The stored exception keeps its original type when rethrown.
  EXPECT_THROW(std::rethrow_exception(error.underlying()), std::runtime_error);
}

// A fixed 1024-bit RSA key (PKCS#1) and its public half, both as OpenSSL's command line writes them.
const char* const kFixedPrivateKey =
    "3082025e02010002818100bb0f0d6831513a635cdf076c1676e818969213df5fa3b7df4473394edd00e024f51e40b7bb"
    "9882a1a7c9ca965cb7379eb41f1e323e240f0e297e9e8fc3619bb0293b93123702ac2338835e490eccfe4438e53bcd19"
    "80c406b333d8c935922397a0eb6063a67ce698cccada4cc8fa4d749ed54b351c681814b6296c9681ab67950203010001"
    "02818100a04f0d195f3292cc76d9f87d6c5f2917716aed3700bac928c17bd200412cafeb5c5a39f27c05fee5d56afd80"
    "9122bfbaf5f8b9232bd83142dcd2d3c6b715de9aca14de03c5ebf02ce305dba5a48216477433509836276320f1ea2cd7"
    "9864b8fdbe680ad0362c6bf4c9f64f4038de3b36414f158359ef707a594dfe9a8735fbc1024100dc346741ba7536014d"
    "6f7f66ba232f84c4af8884c4b1d9e573e55c34861d260e3b1f5a6e7157cd58d67277c1d5bb909e5173d72d923b7c870c"
    "5ccbd275250025024100d97750d28ae008a1c61733116c5a3b009f3d032538dfc5f841cb71fe5db65f8493f99b585818"
    "ea1d583b7da592a9df7f9c7f3315c93785abdfeb606d624cb6b1024100af9e0f77a9280f910c5bcee473b0da15edf2fc"
    "52beb804ca6d1acfe587cc396c8214683fca9f36c3120c2a9c6943f47b7f047ee8f64600f387957e6c7346b60d024100"
    "b45c9c40f3039ac529b94616b64a23d3813ea62432068e78378197db033866025c84520e348afd69372ba82b31f80831"
    "1bc7f7c3a2ee94c417646dc66b17fb110240219a1b17a9aa0b4c17401c8509aab7116f341c1cc9284c8c6c085b121773"
    "65bdafe04d515c4c9d1b20aecdf7886c0ca92f3a44fae7fbce53bdde29794f8a64d9";
// The test expects the public key derived from the private one to have exactly this external
// representation.
const char* const kFixedPublicKey =
    "30818902818100bb0f0d6831513a635cdf076c1676e818969213df5fa3b7df4473394edd00e024f51e40b7bb9882a1a7"
    "c9ca965cb7379eb41f1e323e240f0e297e9e8fc3619bb0293b93123702ac2338835e490eccfe4438e53bcd1980c406b3"
    "33d8c935922397a0eb6063a67ce698cccada4cc8fa4d749ed54b351c681814b6296c9681ab67950203010001";

TEST(CSRResult, HoldsTheRequestWithItsKeys) {
  const Bytes privateDER = Quellora::testing::fromHex(kFixedPrivateKey);
  const Bytes publicDER = Quellora::testing::fromHex(kFixedPublicKey);
  // value() throws if the DER cannot be parsed as a private key, which stops the test before any
  // request is built.
  const RSAKey privateKey = RSAKey::fromExternalRepresentation(privateDER, RSAKey::KeyClass::privateKey).value();
  const RSAKey publicKey = privateKey.publicKey().value();
  // A subject with only a common name is enough for generateCSR.
  const Bytes request = DER::generateCSR({{std::string(X509NameOID::commonName), "device"}}, publicKey, privateKey);
  const CSRResult result{DER::encodePEM(Base64::encode(request), "CERTIFICATE REQUEST"), privateKey, publicKey};

  // The private key's external representation must round-trip to the same DER it was built from.
  EXPECT_EQ(result.privateKey.externalRepresentation(), privateDER);
  EXPECT_EQ(result.publicKey.keyClass(), RSAKey::KeyClass::publicKey);
  EXPECT_EQ(result.publicKey.externalRepresentation(), publicDER);
  // The request carries that public key: its DER is inside the PEM's request.
  const std::string header = "-----BEGIN CERTIFICATE REQUEST-----\n";
  const std::string footer = "\n-----END CERTIFICATE REQUEST-----";
  ASSERT_TRUE(result.csr.starts_with(header) && result.csr.ends_with(footer));
  // Cutting the header and footer leaves only the Base64 body.
  std::string base64 = result.csr.substr(header.size(), result.csr.size() - header.size() - footer.size());
  // Line breaks are removed so that Base64::decode sees one unbroken string.
  std::erase(base64, '\n');
  const auto carried = Base64::decode(base64).value();
  EXPECT_EQ(carried, request);
  // The public key's DER must appear as a contiguous run inside the decoded request bytes.
  EXPECT_NE(std::search(carried.begin(), carried.end(), publicDER.begin(), publicDER.end()), carried.end());
}
