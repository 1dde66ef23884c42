/*
 * Checks the texts that three kit error types produce, one table row per case. For
 * ZUDIvevaravIrarazError it checks that payload-free cases are named after their kind, that
 * payload cases build their messages, and that Unknown wraps another exception's text. For
 * OpenSSLError and PassiveAuthenticationError it checks that the reason is spliced into a fixed
 * template. It also shows that host bundle translations change errorDescription while value stays
 * untranslated, and that each type can be caught as Error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include "chip/base/OpenSSLError.h"
#include "chip/base/PassiveAuthenticationError.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "testing/support/TestServices.h"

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
  // For a payload-free case, value, what, errorDescription and the kind name are all one string.
  for (const auto& [kind, name] : rows) {
    ZUDIvevaravIrarazError error(kind);
    EXPECT_EQ(error.kind(), kind);
    EXPECT_EQ(error.value(), name);
    EXPECT_STREQ(error.what(), name);
    EXPECT_EQ(error.errorDescription(), name);
  }
}

TEST(ChipErrorsTest, PayloadCasesComposeTheirTexts) {
  // Keeps the message as the value and holds the two status bytes apart from it.
  auto response = ZUDIvevaravIrarazError::ResponseError("File not found", 0x6A, 0x82);
  EXPECT_EQ(response.value(), "File not found");
  EXPECT_EQ(response.kind(), ZKind::ResponseError);
  EXPECT_EQ(response.sw1(), 0x6A);
  EXPECT_EQ(response.sw2(), 0x82);

  // The bytes print as uppercase hex with at least two digits and are never cut short: 0x0A gives
  // "0A" and 0x1234 gives "1234".
  auto invalid = ZUDIvevaravIrarazError::InvalidResponse(DataGroupId::COM, 0x60, 0x61);
  EXPECT_EQ(invalid.value(), "InvalidResponse in COM. Expected: 60 Actual: 61");
  EXPECT_EQ(ZUDIvevaravIrarazError::InvalidResponse(DataGroupId::DG14, 0x6E, 0x0A).value(),
            "InvalidResponse in DG14. Expected: 6E Actual: 0A");
  EXPECT_EQ(ZUDIvevaravIrarazError::InvalidResponse(DataGroupId::SOD, 0x77, 0x1234).value(),
            "InvalidResponse in SOD. Expected: 77 Actual: 1234");

  // Empty parts still keep the brackets and the " - " separator.
  EXPECT_EQ(ZUDIvevaravIrarazError::PACEError("", "").value(), "PACEError () - ");
  EXPECT_EQ(ZUDIvevaravIrarazError::PACEError("Step1", "bad nonce").value(), "PACEError (Step1) - bad nonce");
  EXPECT_EQ(ZUDIvevaravIrarazError::InvalidDataPassed("").value(), "Invalid data passed - ");
  EXPECT_EQ(ZUDIvevaravIrarazError::InvalidDataPassed("x").value(), "Invalid data passed - x");
  EXPECT_EQ(ZUDIvevaravIrarazError::NotYetSupported("DH").value(), "Not yet supported - DH");
}

TEST(ChipErrorsTest, UnknownWrapsAnotherErrorsDescription) {
  // The wrapped exception's what() follows the "Unknown error: " prefix, and the exception itself
  // stays reachable through underlyingError.
  auto plain = ZUDIvevaravIrarazError::Unknown(std::make_exception_ptr(std::runtime_error("boom")));
  EXPECT_EQ(plain.value(), "Unknown error: boom");
  EXPECT_TRUE(plain.underlyingError());

  // A wrapped kit error gives its own name, just as any other exception gives its what().
  auto nested = ZUDIvevaravIrarazError::Unknown(
      std::make_exception_ptr(ZUDIvevaravIrarazError(ZKind::ConnectionError)));
  EXPECT_EQ(nested.value(), "Unknown error: ConnectionError");
}

TEST(ChipErrorsTest, OpenSSLErrorDescriptions) {
  using Kind = OpenSSLError::Kind;
  // Each text is a fixed template with the reason spliced in. An empty reason leaves the template
  // unchanged, including its trailing space.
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
  // what() must return the same text as errorDescription.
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

// A host whose main bundle translates two descriptions.
TEST(ChipErrorsTest, HostTranslationsReplaceDescriptionsButNotValues) {
  testing::TestServices services;
  const auto folder = services.home() / "host";
  std::filesystem::create_directories(folder / "en.lproj");
  // Lookup uses the whole composed English text as the key. The OpenSSL entry therefore matches
  // only the reason "x", as the "y" case below shows.
  std::ofstream(folder / "en.lproj" / "Localizable.strings")
      << "\"InvalidMRZKey\" = \"Clé MRZ invalide\";\n\"Unable to parse ASN1  x!\" = \"ASN1 kaputt\";\n";
  platform::Services::current().setMainBundle(std::make_shared<const platform::Bundle>(folder));

  ZUDIvevaravIrarazError translated(ZKind::InvalidMRZKey);
  EXPECT_EQ(translated.errorDescription(), "Clé MRZ invalide");
  // Translation affects errorDescription alone; value keeps the untranslated case name.
  EXPECT_EQ(translated.value(), "InvalidMRZKey");
  // Cases with no entry in the strings file keep their English description.
  EXPECT_EQ(ZUDIvevaravIrarazError(ZKind::UserCanceled).errorDescription(), "UserCanceled");
  EXPECT_EQ(OpenSSLError(OpenSSLError::Kind::UnableToParseASN1, "x").errorDescription(), "ASN1 kaputt");
  EXPECT_EQ(OpenSSLError(OpenSSLError::Kind::UnableToParseASN1, "y").errorDescription(), "Unable to parse ASN1  y!");
  EXPECT_EQ(PassiveAuthenticationError(PassiveAuthenticationError::Kind::SODMissing, "r").errorDescription(),
            "DataGroup SOD not present or not read  r!");
}

TEST(ChipErrorsTest, AllAreKitErrors) {
  // Each type must be catchable through the common Error base.
  EXPECT_THROW(throw ZUDIvevaravIrarazError(ZKind::TagNotValid), Error);
  EXPECT_THROW(throw OpenSSLError(OpenSSLError::Kind::UnableToParseASN1, ""), Error);
  EXPECT_THROW(throw PassiveAuthenticationError(PassiveAuthenticationError::Kind::SODMissing, ""), Error);
}

}  // namespace
}  // namespace Quellora
