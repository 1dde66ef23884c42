#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "chip/base/LocalizedErrorText.h"
#include "chip/base/OpenSSLError.h"
#include "chip/base/PassiveAuthenticationError.h"
#include "chip/base/ZUDIvevaravIrarazError.h"

namespace Quellora {
namespace {

using ZKind = ZUDIvevaravIrarazError::Kind;

TEST(ChipErrorsTest, CasesWithoutPayloadAreNamedAfterTheCase) {
  const std::pair<ZKind, const char*> rows[] = {
      {ZKind::UnexpectedError, "UnexpectedError"},
      {ZKind::NFCNotSupported, "NFCNotSupported"},
      {ZKind::NoConnectedTag, "NoConnectedTag"},
      {ZKind::D087Malformed, "D087Malformed"},
      {ZKind::InvalidResponseChecksum, "InvalidResponseChecksum"},
      {ZKind::MissingMandatoryFields, "MissingMandatoryFields"},
      {ZKind::CannotDecodeASN1Length, "CannotDecodeASN1Length"},
      {ZKind::InvalidASN1Value, "InvalidASN1Value"},
      {ZKind::UnableToProtectAPDU, "UnableToProtectAPDU"},
      {ZKind::UnableToUnprotectAPDU, "UnableToUnprotectAPDU"},
      {ZKind::UnsupportedDataGroup, "UnsupportedDataGroup"},
      {ZKind::DataGroupNotRead, "DataGroupNotRead"},
      {ZKind::UnknownTag, "UnknownTag"},
      {ZKind::UnknownImageFormat, "UnknownImageFormat"},
      {ZKind::NotImplemented, "NotImplemented"},
      {ZKind::TagNotValid, "TagNotValid"},
      {ZKind::ConnectionError, "ConnectionError"},
      {ZKind::UserCanceled, "UserCanceled"},
      {ZKind::InvalidMRZKey, "InvalidMRZKey"},
      {ZKind::MoreThanOneTagFound, "MoreThanOneTagFound"},
      {ZKind::InvalidHashAlgorithmSpecified, "InvalidHashAlgorithmSpecified"},
      {ZKind::UnsupportedCipherAlgorithm, "UnsupportedCipherAlgorithm"},
      {ZKind::UnsupportedMappingType, "UnsupportedMappingType"},
      {ZKind::ChipAuthenticationFailed, "ChipAuthenticationFailed"},
  };
  for (const auto& [kind, name] : rows) {
    ZUDIvevaravIrarazError error(kind);
    EXPECT_EQ(error.kind(), kind);
    EXPECT_EQ(error.value(), name);
    EXPECT_STREQ(error.what(), name);
    EXPECT_EQ(error.errorDescription(), name);
  }
}

TEST(ChipErrorsTest, PayloadCasesComposeTheirTexts) {
  auto response = ZUDIvevaravIrarazError::ResponseError("File not found", 0x6A, 0x82);
  EXPECT_EQ(response.value(), "File not found");
  EXPECT_EQ(response.kind(), ZKind::ResponseError);
  EXPECT_EQ(response.sw1(), 0x6A);
  EXPECT_EQ(response.sw2(), 0x82);

  auto invalid = ZUDIvevaravIrarazError::InvalidResponse(DataGroupId::COM, 0x60, 0x61);
  EXPECT_EQ(invalid.value(), "InvalidResponse in COM. Expected: 60 Actual: 61");
  EXPECT_EQ(ZUDIvevaravIrarazError::InvalidResponse(DataGroupId::DG14, 0x6E, 0x0A).value(),
            "InvalidResponse in DG14. Expected: 6E Actual: 0A");
  EXPECT_EQ(ZUDIvevaravIrarazError::InvalidResponse(DataGroupId::SOD, 0x77, 0x1234).value(),
            "InvalidResponse in SOD. Expected: 77 Actual: 1234");

  EXPECT_EQ(ZUDIvevaravIrarazError::PACEError("", "").value(), "PACEError () - ");
  EXPECT_EQ(ZUDIvevaravIrarazError::PACEError("Step1", "bad nonce").value(), "PACEError (Step1) - bad nonce");
  EXPECT_EQ(ZUDIvevaravIrarazError::InvalidDataPassed("").value(), "Invalid data passed - ");
  EXPECT_EQ(ZUDIvevaravIrarazError::InvalidDataPassed("x").value(), "Invalid data passed - x");
  EXPECT_EQ(ZUDIvevaravIrarazError::NotYetSupported("DH").value(), "Not yet supported - DH");
}

TEST(ChipErrorsTest, UnknownWrapsAnotherErrorsDescription) {
  auto plain = ZUDIvevaravIrarazError::Unknown(std::make_exception_ptr(std::runtime_error("boom")));
  EXPECT_EQ(plain.value(), "Unknown error: boom");
  EXPECT_TRUE(plain.underlyingError());

  auto nested = ZUDIvevaravIrarazError::Unknown(
      std::make_exception_ptr(ZUDIvevaravIrarazError(ZKind::ConnectionError)));
  EXPECT_EQ(nested.value(), "Unknown error: ConnectionError");
}

TEST(ChipErrorsTest, OpenSSLErrorDescriptions) {
  using Kind = OpenSSLError::Kind;
  const std::tuple<Kind, std::string, std::string> rows[] = {
      {Kind::UnableToGetX509CertificateFromPKCS7, "", "Unable to read the SOD PKCS7 Certificate. "},
      {Kind::UnableToGetX509CertificateFromPKCS7, "x", "Unable to read the SOD PKCS7 Certificate. x"},
      {Kind::UnableToVerifyX509CertificateForSOD, "x", "Unable to verify the SOD X509 certificate. x"},
      {Kind::VerifyAndReturnSODEncapsulatedData, "x", "Unable to verify the SOD Datagroup hashes. x"},
      {Kind::UnableToReadECPublicKey, "x", "Unable to read ECDSA Public key  x!"},
      {Kind::UnableToExtractSignedDataFromPKCS7, "x", "Unable to extract Signer data from PKCS7  x!"},
      {Kind::VerifySignedAttributes, "x", "Unable to Verify the SOD SignedAttributes  x!"},
      {Kind::UnableToParseASN1, "x", "Unable to parse ASN1  x!"},
      {Kind::UnableToDecryptRSASignature, "x", "DatUnable to decrypt RSA Signature x!"},
  };
  for (const auto& [kind, reason, text] : rows) {
    OpenSSLError error(kind, reason);
    EXPECT_EQ(error.errorDescription(), text);
    EXPECT_STREQ(error.what(), text.c_str());
    EXPECT_EQ(error.reason(), reason);
    EXPECT_EQ(error.kind(), kind);
  }
}

TEST(ChipErrorsTest, PassiveAuthenticationErrorDescriptions) {
  using Kind = PassiveAuthenticationError::Kind;
  const std::tuple<Kind, std::string, std::string> rows[] = {
      {Kind::UnableToParseSODHashes, "x", "Unable to parse the SOD Datagroup hashes. x"},
      {Kind::InvalidDataGroupHash, "DG1", "DataGroup hash not present or didn't match  DG1!"},
      {Kind::SODMissing, "", "DataGroup SOD not present or not read  !"},
  };
  for (const auto& [kind, reason, text] : rows) {
    PassiveAuthenticationError error(kind, reason);
    EXPECT_EQ(error.errorDescription(), text);
    EXPECT_EQ(error.reason(), reason);
  }
}

// Installs a host string table for one test.
class HostTranslations {
 public:
  explicit HostTranslations(std::map<std::string, std::string> table) : table_(std::move(table)) {
    setErrorTextTranslator([this](const std::string& text, const std::string& comment) -> std::optional<std::string> {
      comments_[text] = comment;
      auto found = table_.find(text);
      if (found == table_.end()) return std::nullopt;
      return found->second;
    });
  }
  ~HostTranslations() { setErrorTextTranslator(nullptr); }
  const std::string& commentFor(const std::string& text) { return comments_[text]; }

 private:
  std::map<std::string, std::string> table_;
  std::map<std::string, std::string> comments_;
};

TEST(ChipErrorsTest, HostTranslationsReplaceDescriptionsButNotValues) {
  HostTranslations host({{"InvalidMRZKey", "Clé MRZ invalide"}, {"Unable to parse ASN1  x!", "ASN1 kaputt"}});
  ZUDIvevaravIrarazError translated(ZKind::InvalidMRZKey);
  EXPECT_EQ(translated.errorDescription(), "Clé MRZ invalide");
  EXPECT_EQ(translated.value(), "InvalidMRZKey");
  EXPECT_EQ(host.commentFor("InvalidMRZKey"), "My error");

  ZUDIvevaravIrarazError untranslated(ZKind::UserCanceled);
  EXPECT_EQ(untranslated.errorDescription(), "UserCanceled");

  EXPECT_EQ(OpenSSLError(OpenSSLError::Kind::UnableToParseASN1, "x").errorDescription(), "ASN1 kaputt");
  EXPECT_EQ(host.commentFor("Unable to parse ASN1  x!"), "UnableToParseASN1");
  OpenSSLError rsa(OpenSSLError::Kind::UnableToDecryptRSASignature, "r");
  EXPECT_EQ(host.commentFor(rsa.errorDescription()), "UnableToDecryptRSSignature");
  OpenSSLError attributes(OpenSSLError::Kind::VerifySignedAttributes, "r");
  EXPECT_EQ(host.commentFor(attributes.errorDescription()), "UnableToExtractSignedDataFromPKCS7");
  PassiveAuthenticationError missing(PassiveAuthenticationError::Kind::SODMissing, "r");
  EXPECT_EQ(host.commentFor(missing.errorDescription()), "SODMissing");
}

TEST(ChipErrorsTest, AllAreKitErrors) {
  EXPECT_THROW(throw ZUDIvevaravIrarazError(ZKind::TagNotValid), Error);
  EXPECT_THROW(throw OpenSSLError(OpenSSLError::Kind::UnableToParseASN1, ""), Error);
  EXPECT_THROW(throw PassiveAuthenticationError(PassiveAuthenticationError::Kind::SODMissing, ""), Error);
}

}  // namespace
}  // namespace Quellora
