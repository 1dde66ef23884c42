/*
 * Tests the Document base and the MetadataDetectable interface. The base starts with both flags
 * false, wishes for no metadata types, ignores barcode data and throws std::logic_error from
 * validate and overlay. A subclass whose wish list follows its flags, called through an interface
 * reference, drops each type as its flag is set.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "capture/Document.h"

using namespace Quellora;

namespace {
// A document kind like the ID record: codes until the barcode is read, then a
// face until one is seen.
class CardLike : public Document {
 public:
  CardLike() : Document("PhotoID") {}
  std::vector<MetadataObjectType> desiredMetadataObjectTypes() const override {
    std::vector<MetadataObjectType> types;
    // pdf417 until the barcode flag is set, then face until the face flag is set, always in that
    // order.
    if (!barcodeProcessed()) types.push_back(MetadataObjectType::pdf417);
    if (!metadataFaceDetected()) types.push_back(MetadataObjectType::face);
    return types;
  }
};
}  // namespace

TEST(DocumentTest, BaseStartsClearAsksForNothingAndIgnoresBarcodes) {
  Document document("Passport");
  EXPECT_FALSE(document.barcodeProcessed());
  EXPECT_FALSE(document.metadataFaceDetected());
  EXPECT_TRUE(document.desiredMetadataObjectTypes().empty());
  // The base ignores the data, so the barcode flag stays false.
  document.processBarcodeData("@ANSI 636000");
  EXPECT_FALSE(document.barcodeProcessed());
  EXPECT_EQ(document.documentType(), "Passport");
  document.setDocumentType("Other");
  EXPECT_EQ(document.documentType(), "Other");
}

TEST(DocumentTest, AbstractOperationsOfTheBaseReportTheProgrammingError) {
  Document document("X");
  try {
    document.validate();
    FAIL();
  } catch (const std::logic_error& e) {
    // The exact message text is part of what is tested.
    EXPECT_STREQ(e.what(), "Subclasses need to implement the `validate()` method.");
  }
  try {
    document.overlay();
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Subclasses need to implement the overlay method");
  }
}

TEST(DocumentTest, ThroughTheProtocolTheSubclassListShrinksWithItsFlags) {
  CardLike card;
  // Calls go through the interface reference, so the subclass override is reached by virtual
  // dispatch.
  const MetadataDetectable& detectable = card;
  using T = MetadataObjectType;
  EXPECT_EQ(detectable.desiredMetadataObjectTypes(), (std::vector<T>{T::pdf417, T::face}));
  card.setBarcodeProcessed(true);
  EXPECT_EQ(detectable.desiredMetadataObjectTypes(), (std::vector<T>{T::face}));
  card.setMetadataFaceDetected(true);
  EXPECT_TRUE(detectable.desiredMetadataObjectTypes().empty());
}
