/*
 * Checks the PhotoID record on its own, without camera or vision. It covers the values a new
 * record starts with and how the metadata object types it asks for shrink as the face and barcode
 * flags are set. It also covers the fixed overlay and that processBarcodeData stores exactly what
 * AAMVABarcode::parse returns. Finally it pins down what reset clears and what it keeps, and the
 * static date and licence-number helpers.
 */
#include <gtest/gtest.h>

#include "AAMVASamples.h"
#include "PassportLog.h"
#include "capture/DocumentReader.h"
#include "documents/AAMVABarcode.h"
#include "documents/PhotoID.h"

namespace Quellora {
namespace {

using namespace aamvasamples;
using Types = std::vector<MetadataObjectType>;

// A new record has no scans, validity, reading or reader, an empty licence and an empty validate()
// answer, yet already owns an image analyzer; shared() returns the same instance on each call.
TEST(PhotoIDTest, FreshRecord) {
  PhotoID id;
  EXPECT_EQ(id.documentType(), "PhotoID");
  EXPECT_EQ(PhotoID::minimumIDCoverage, 0.3);
  EXPECT_TRUE(id.imageAnalyzer());
  EXPECT_FALSE(id.frontValid());
  EXPECT_FALSE(id.backValid());
  EXPECT_FALSE(id.frontScan());
  EXPECT_FALSE(id.backScan());
  EXPECT_FALSE(id.readDocument());
  EXPECT_FALSE(id.documentReader());
  EXPECT_FALSE(id.oktaId());
  EXPECT_EQ(id.licence(), PhotoIDLicence{});
  EXPECT_EQ(id.validate(), "");
  EXPECT_EQ(&PhotoID::shared(), &PhotoID::shared());
  EXPECT_EQ(PhotoID::shared().documentType(), "PhotoID");
}

TEST(PhotoIDTest, MetadataTypesFollowTheFlags) {
  PhotoID id;
  // Both types are asked for at first, pdf417 before face; each flag drops only its own type, so
  // with both set nothing is asked for.
  EXPECT_EQ(id.desiredMetadataObjectTypes(), (Types{MetadataObjectType::pdf417, MetadataObjectType::face}));
  id.setMetadataFaceDetected(true);
  EXPECT_EQ(id.desiredMetadataObjectTypes(), Types{MetadataObjectType::pdf417});
  id.setBarcodeProcessed(true);
  EXPECT_EQ(id.desiredMetadataObjectTypes(), Types{});
  id.setMetadataFaceDetected(false);
  // The flags are independent: a processed barcode with the face flag cleared asks for the face
  // alone.
  EXPECT_EQ(id.desiredMetadataObjectTypes(), Types{MetadataObjectType::face});
}

TEST(PhotoIDTest, OverlayIsFixed) {
  const PhotoID id;
  const Overlay expected{-270, 385, -125, 226};
  EXPECT_EQ(id.overlay(), expected);
  EXPECT_EQ(id.overlay(), expected);
}

// Even empty or element-free text sets barcodeProcessed, and for all three inputs the stored
// licence equals a direct parse of the same text.
TEST(PhotoIDTest, EveryParseMarksTheBarcodeProcessed) {
  testing::PassportLog log;
  for (const std::string& text : {std::string(), std::string("no elements"), kEveryElement}) {
    PhotoID id;
    id.processBarcodeData(text);
    EXPECT_TRUE(id.barcodeProcessed());
    EXPECT_EQ(id.licence(), AAMVABarcode::parse(text));
  }
}

// A reset record holds nothing of the card before it but its document type,
// reader and Okta id.
TEST(PhotoIDTest, ResetClearsEveryCardField) {
  PhotoID id;
  id.processBarcodeData(kEveryElement);
  id.setMetadataFaceDetected(true);
  id.setFrontValid(true);
  id.setBackValid(true);
  id.setFrontScan(std::make_shared<ScannedImage>());
  id.setBackScan(std::make_shared<ScannedImage>());
  id.setReadDocument(ReadDocument{{}, {"DOE"}, 0.95f});
  const auto reader = std::make_shared<DocumentReader>(platform::imaging::Image(), platform::imaging::Orientation::up);
  id.setDocumentReader(reader);
  id.setOktaId("okta-1");
  const auto analyzer = id.imageAnalyzer();
  // Guards that the sample fills these optional fields, so their absence after reset shows reset
  // cleared them.
  ASSERT_TRUE(id.licence().documentDiscriminator && id.licence().isRealIDCompliant && id.licence().restrictionsCode &&
              id.licence().hazMatEndorsement && id.licence().cardRevisionID && id.licence().weightRangeCode);

  id.reset();
  EXPECT_EQ(id.licence(), PhotoIDLicence{});
  EXPECT_FALSE(id.readDocument());
  EXPECT_FALSE(id.frontScan());
  EXPECT_FALSE(id.backScan());
  EXPECT_FALSE(id.frontValid());
  EXPECT_FALSE(id.backValid());
  EXPECT_FALSE(id.barcodeProcessed());
  EXPECT_FALSE(id.metadataFaceDetected());
  EXPECT_TRUE(id.imageAnalyzer());
  // Reset builds a fresh analyzer rather than keeping the old one.
  EXPECT_NE(id.imageAnalyzer(), analyzer);
  EXPECT_EQ(id.documentType(), "PhotoID");
  EXPECT_EQ(id.documentReader(), reader);
  EXPECT_EQ(id.oktaId(), "okta-1");
}

// A second card's barcode leaves nothing of the first, reset or not.
TEST(PhotoIDTest, SecondCardKeepsNothingOfTheFirst) {
  testing::PassportLog log;
  PhotoID id;
  id.processBarcodeData(kEveryElement);
  // The second parse replaces the whole licence, so fields only the first card carried end up
  // empty.
  id.processBarcodeData(kIdentificationCard);
  EXPECT_EQ(id.licence(), AAMVABarcode::parse(kIdentificationCard));
  EXPECT_FALSE(id.licence().middleName);
  EXPECT_FALSE(id.licence().isRealIDCompliant);
  // A barcode without a licence number leaves the number absent, not the last card's.
  id.processBarcodeData("DCSROE");
  EXPECT_FALSE(id.driversLicenseNumber());
  EXPECT_EQ(id.lastName(), "ROE");
}

TEST(PhotoIDTest, DateOperations) {
  const auto day = PhotoID::convertStringToDate("12/31/2000", "MM/dd/yyyy");
  ASSERT_TRUE(day);
  EXPECT_EQ(PhotoID::parseDate("12312000"), day);
  EXPECT_EQ(PhotoID::parseDate("20001231"), day);
  EXPECT_EQ(PhotoID::convertDateToString(day, "yyyyMMdd"), "20001231");
  EXPECT_EQ(PhotoID::convertDateToString(std::nullopt, "MM/dd/yyyy"), std::nullopt);
  // parseDate accepts both month-first and year-first eight-digit forms; an impossible day such as
  // February 30 gives nullopt, not a rolled-over date.
  EXPECT_EQ(PhotoID::convertStringToDate("02/30/2000", "MM/dd/yyyy"), std::nullopt);
  // The static helper returns everything after the DAQ prefix, line feed included.
  EXPECT_EQ(PhotoID::getDriversLicenseNumber("DAQ1\n2"), "1\n2");
}

}  // namespace
}  // namespace Quellora
