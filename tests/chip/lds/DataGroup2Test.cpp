/*
 * Builds DG2 face files by hand and from the virtual test passport, then checks that DataGroup2
 * reads the biometric header fields, finds the image after any feature points, accepts only
 * certain image prefixes and decodes pictures to their declared size. record() lays out one facial
 * record and dg2() wraps it in the group templates, so a test can change one part (points, face
 * bytes, block tag, count or image) while the rest stays valid. errorOf and the try blocks turn
 * constructor exceptions into their Kind so tests can compare them.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/lds/DataGroup2.h"
#include "chip/lds/DataGroupParser.h"
#include "chip/lds/FaceImageInfo.h"
#include "chip/lds/NFCPassportModel.h"
#include "tests/chip/lds/LdsTestFiles.h"
#include "testing/fixtures/PictureFiles.h"
#include "testing/virtual_chip/JpegFace.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora {
namespace {

using Kind = ZUDIvevaravIrarazError::Kind;

// Used wherever a test needs image bytes that pass the format check without ever being decoded.
const Bytes kJfif{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01};

// A facial record with `points` feature points and the given header bytes 20-33.
Bytes record(const Bytes& image, uint16_t points = 0, Bytes face = Bytes(14, 0)) {
  // With the defaults the layout is: 18 fixed bytes, a big-endian 2-byte point count at offsets
  // 18-19, the 14 face bytes at 20-33, 8 bytes per feature point, 12 bytes of image information,
  // then the image. With points = 3 the image information starts at 34 + 24 = 58.
  Bytes out{'F', 'A', 'C', 0x00, 0x30, 0x31, 0x30, 0x00, 0, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0};
  out.push_back(static_cast<uint8_t>(points >> 8));
  out.push_back(static_cast<uint8_t>(points));
  out.insert(out.end(), face.begin(), face.end());
  // The feature points are filled with 0xAA. No test here reads their content; the tests only
  // check how far they push the data after them.
  out.insert(out.end(), points * 8u, 0xAA);
  // As the tests read it back: face image type 1, width 0x0140 (320) at bytes 2-3 and height
  // 0x0050 (80) at bytes 4-5.
  Bytes info{0x01, 0x00, 0x01, 0x40, 0x00, 0x50, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00};
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

// The record sits under blockTag inside 0x7F60 after an 0xA1 header. That template follows a count
// INTEGER under 0x7F61, all inside the 0x75 DG2 tag. count and blockTag are parameters so tests
// can pass a two-byte or empty count or a foreign block tag.
Bytes dg2(const Bytes& facialRecord, uint32_t blockTag = 0x5F2E, Bytes count = {0x01}) {
  Bytes header = tlv(0xA1, tlv(0x81, {0x02}));
  return tlv(0x75, tlv(0x7F61, testing::Der::join({tlv(0x02, count), tlv(0x7F60, testing::Der::join({header, tlv(blockTag, facialRecord)}))})));
}

// Returns the Kind the constructor throws. A file that parses records a test failure and returns
// Kind::Unknown, so the caller's comparison fails too.
Kind errorOf(const Bytes& file) {
  try {
    DataGroup2 group(file);
  } catch (const ZUDIvevaravIrarazError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "accepted";
  return Kind::Unknown;
}

TEST(DataGroup2Test, TestPassportFaceImageBytesAndHeader) {
  auto passport = testing::TestPassport::make(testing::TestPassport::specimenMrz());
  auto group = DataGroupParser().parseDG(passport.dataGroup(2));
  auto* face = dynamic_cast<DataGroup2*>(group.get());
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->imageData(), testing::JpegFace::encode());
  EXPECT_EQ(face->nrImages(), 1);
  EXPECT_EQ(face->numberOfFacialImages(), 1);
  // The version bytes '0','1','0',0 read big-endian as one 32-bit value give 0x30313000.
  EXPECT_EQ(face->versionNumber(), 0x30313000);
  EXPECT_EQ(face->imageWidth(), 64);
  EXPECT_EQ(face->imageHeight(), 80);
  FaceImageInfo info = FaceImageInfo::from(*face);
  EXPECT_EQ(info.faceImageType, FaceImageInfo::FaceImageType::fullFrontal);
  EXPECT_EQ(info.imageDataType, FaceImageInfo::ImageDataType::jpeg);
  EXPECT_EQ(info.imageColorSpace, FaceImageInfo::ImageColorSpace::gray8);
  EXPECT_EQ(info.sourceType, FaceImageInfo::SourceType::staticPhotoDigitalCam);
}

TEST(DataGroup2Test, FeaturePointsMoveTheImageInformation) {
  // Two feature points move the image information 16 bytes further on, yet width, height and image
  // still come out right, so the parser uses the point count rather than a fixed offset. The
  // two-byte count 02 05 is expected to report 2 images.
  DataGroup2 group(dg2(record(kJfif, 2), 0x7F2E, {0x02, 0x05}));
  EXPECT_EQ(group.nrFeaturePoints(), 2);
  EXPECT_EQ(group.nrImages(), 2);
  EXPECT_EQ(group.faceImageType(), 1);
  EXPECT_EQ(group.imageWidth(), 0x0140);
  EXPECT_EQ(group.imageHeight(), 0x0050);
  EXPECT_EQ(group.imageData(), kJfif);
}

TEST(DataGroup2Test, HeaderFieldsAndFaceImageInfo) {
  // Traced field by field: gender 0x02, eye colour 0xFF, hair colour 0x08, feature mask 00 00 02
  // over three bytes, expression 00 07 over two bytes, pose angle 01 02 03 and its uncertainty 04
  // 05 06.
  Bytes face{0x02, 0xFF, 0x08, 0x00, 0x00, 0x02, 0x00, 0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  DataGroup2 group(dg2(record(kJfif, 0, face)));
  EXPECT_EQ(group.gender(), 2);
  EXPECT_EQ(group.eyeColor(), 255);
  EXPECT_EQ(group.hairColor(), 8);
  EXPECT_EQ(group.featureMask(), 2);
  EXPECT_EQ(group.expression(), 7);
  EXPECT_EQ(group.poseAngle(), 0x010203);
  EXPECT_EQ(group.poseAngleUncertainty(), 0x040506);
  FaceImageInfo info = FaceImageInfo::from(group);
  // A raw 255 maps to unknown instead of being refused.
  EXPECT_EQ(info.eyeColor, FaceImageInfo::EyeColor::unknown);
  EXPECT_EQ(info.hairColor, FaceImageInfo::HairColor::green);
  EXPECT_EQ(info.features, FaceImageInfo::Features::glasses);
  EXPECT_EQ(info.expression, FaceImageInfo::Expression::frowning);
  // A mask of 3 has two bits set and 0 has none, and neither maps to a Features value. 8 has no
  // EyeColor or Expression value.
  EXPECT_EQ(fromRawValue<FaceImageInfo::Features>(3), std::nullopt);
  EXPECT_EQ(fromRawValue<FaceImageInfo::Features>(0), std::nullopt);
  EXPECT_EQ(fromRawValue<FaceImageInfo::EyeColor>(8), std::nullopt);
  EXPECT_EQ(fromRawValue<FaceImageInfo::Expression>(8), std::nullopt);
}

TEST(DataGroup2Test, ImageFormats) {
  // These four bytes are accepted on their prefix alone, although they are no decodable picture;
  // decoding only happens later in getImage.
  EXPECT_EQ(DataGroup2(dg2(record({0xFF, 0x4F, 0xFF, 0x51}))).imageData().size(), 4u);
  Bytes jp2{0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87};
  EXPECT_EQ(DataGroup2(dg2(record(jp2))).imageData(), jp2);
  // The rejected images are kJfif with its fourth byte changed, another eight-byte signature, the
  // accepted four-byte prefix with its last byte changed, that prefix cut to three bytes, and no
  // bytes at all.
  for (const Bytes& image : {Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46},
                             Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Bytes{0xFF, 0x4F, 0xFF, 0x50},
                             Bytes{0xFF, 0x4F, 0xFF}, Bytes{}}) {
    EXPECT_EQ(errorOf(dg2(record(image))), Kind::UnknownImageFormat);
  }
}

TEST(DataGroup2Test, ShortOrForeignRecordsAreRefused) {
  Bytes full = record(kJfif, 3);
  // Three bytes end inside the 'F','A','C' identifier. Forty bytes end inside the 24 feature-point
  // bytes that start at offset 34.
  EXPECT_EQ(errorOf(dg2(Bytes(full.begin(), full.begin() + 3))), Kind::InvalidDataPassed);
  EXPECT_EQ(errorOf(dg2(Bytes(full.begin(), full.begin() + 40))), Kind::InvalidDataPassed);
  EXPECT_EQ(errorOf(dg2(Bytes(full.begin(), full.begin() + 60))), Kind::InvalidDataPassed);  // inside feature points
  // An empty count INTEGER is refused even when the record is whole.
  EXPECT_EQ(errorOf(dg2(record(kJfif), 0x5F2E, {})), Kind::InvalidDataPassed);
  Bytes foreign = record(kJfif);
  foreign[0] = 'X';
  try {
    DataGroup2 group(dg2(foreign));
    FAIL();
  } catch (const ZUDIvevaravIrarazError& e) {
    EXPECT_EQ(e.kind(), Kind::InvalidResponse);
    // The error names both the byte the record must start with (0x46) and the byte that was found.
    EXPECT_EQ(e.expectedTag(), 0x46);
    EXPECT_EQ(e.actualTag(), 'X');
  }
  // Only 0x5F2E and 0x7F2E are taken as the image block tag.
  EXPECT_EQ(errorOf(dg2(record(kJfif), 0x5F40)), Kind::InvalidResponse);
  // When the 0x7F60 template does not follow the count, the next tag read is refused.
  EXPECT_EQ(errorOf(tlv(0x75, tlv(0x7F61, tlv(0x02, {0x01})))), Kind::TagNotValid);
}

// A small JPEG 2000 picture made now: a JP2 file and its bare code stream.
std::pair<Bytes, Bytes> jpeg2000Face(int width, int height) {
  // cv::Mat takes rows first, so height comes before width. RNG seed 9 makes the noise picture
  // identical on every run.
  cv::Mat face(height, width, CV_8UC3);
  cv::RNG(9).fill(face, cv::RNG::UNIFORM, 0, 256);
  using testing::fixtures::PictureFiles;
  // The same pixels are encoded twice: once in a JP2 container and once as a bare code stream.
  return {PictureFiles::jpeg2000(face), PictureFiles::jpeg2000(face, {.codeStream = true})};
}

TEST(DataGroup2Test, TestPassportFaceDecodesToItsDeclaredSize) {
  testing::TestPassportOptions options;
  options.faceWidth = 120;
  options.faceHeight = 160;
  auto passport = testing::TestPassport::make(testing::TestPassport::specimenMrz(), options);
  DataGroup2 face(passport.dataGroup(2));
  const auto image = face.getImage();
  ASSERT_TRUE(image);
  // The decoded picture must match the width and height stored in the record header.
  EXPECT_EQ(image->size(), (platform::CGSize{double(face.imageWidth()), double(face.imageHeight())}));
  EXPECT_EQ(image->size(), (platform::CGSize{120, 160}));

  NFCPassportModel model;
  // Only DG2 is added, so the model has a passport image but no signature image.
  model.addDataGroup(DataGroupId::DG2, std::make_shared<DataGroup2>(passport.dataGroup(2)));
  ASSERT_TRUE(model.passportImage());
  EXPECT_EQ(model.passportImage()->size(), (platform::CGSize{120, 160}));
  EXPECT_FALSE(model.signatureImage());
}

TEST(DataGroup2Test, Jpeg2000FacesDecodeAsFileAndCodeStream) {
  const auto [file, stream] = jpeg2000Face(48, 64);
  // Both encodings must decode to 48 by 64, so the decoder has to tell the two containers apart by
  // itself.
  for (const Bytes& image : {file, stream}) {
    const auto decoded = DataGroup2(dg2(record(image))).getImage();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), (platform::CGSize{48, 64}));
  }
}

TEST(DataGroup2Test, UndecodableImageBytesGiveNoImage) {
  Bytes garbage = kJfif;
  // The accepted prefix is kept and 200 filler bytes are appended, so the format check passes but
  // decoding fails; getImage then returns nothing instead of throwing.
  garbage.insert(garbage.end(), 200, 0x5A);
  EXPECT_FALSE(DataGroup2(dg2(record(garbage))).getImage());
  EXPECT_FALSE(DataGroup2(dg2(record({0xFF, 0x4F, 0xFF, 0x51}))).getImage());
  auto [file, stream] = jpeg2000Face(48, 48);
  // Half of a valid JP2 file still starts with a good prefix but cannot be decoded.
  file.resize(file.size() / 2);
  EXPECT_FALSE(DataGroup2(dg2(record(file))).getImage());
}

}  // namespace
}  // namespace Quellora
