/*
 * Decodes DG2. parse walks the fixed nesting 7F61, image count 02, 7F60, header A1, then data 5F2E
 * or 7F2E, and hands that one record to parseISO19794_5. That function checks the "FAC\0" format,
 * reads the header numbers, and finds the image-information block after the feature points. It
 * keeps the image bytes only when they start with a JPEG or JPEG 2000 signature; getImage decodes
 * them on request.
 */
#include "chip/lds/DataGroup2.h"

#include <algorithm>
#include <array>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/ByteUtils.h"
#include "platform/Task.h"
#include "platform/imaging/ImageCodec.h"

namespace Quellora {

namespace {

using Kind = ZUDIvevaravIrarazError::Kind;

// The 34 bytes before the feature points plus 12 bytes of image information.
constexpr size_t kFixedHeader = 46;  // record header, face info and image info without feature points

const Bytes kJpeg{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46};
const Bytes kJpeg2000File{0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A};
const Bytes kJpeg2000CodeStream{0xFF, 0x4F, 0xFF, 0x51};

int64_t number(ByteView record, size_t offset, size_t size) {
  return static_cast<int64_t>(binToHex(record.subspan(offset, size)));
}

bool startsWith(ByteView bytes, const Bytes& signature) {
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

}  // namespace

DataGroup2::DataGroup2(Bytes data) : DataGroup(std::move(data)) { parse(this->data()); }

void DataGroup2::parse(const Bytes&) {
  verifyTag(getNextTag(), 0x7F61);
  // The outer 7F61 length is read only to step inside the template.
  getNextLength();
  verifyTag(getNextTag(), 0x02);
  Bytes count = getNextValue();
  if (count.empty()) throw ZUDIvevaravIrarazError::InvalidDataPassed("DG2 image count is empty");
  // Only the first byte of the count value is used.
  nrImages_ = count[0];
  verifyTag(getNextTag(), 0x7F60);
  getNextLength();
  verifyTag(getNextTag(), 0xA1);
  // The biometric header template is skipped whole.
  getNextValue();
  verifyTag(getNextTag(), std::vector<int64_t>{0x5F2E, 0x7F2E});
  // Only this first record is decoded, even when nrImages is larger.
  Bytes record = getNextValue();
  parseISO19794_5(record);
}

void DataGroup2::parseISO19794_5(ByteView record) {
  static const std::array<uint8_t, 4> kFormat{0x46, 0x41, 0x43, 0x00};
  if (record.size() < kFormat.size()) throw ZUDIvevaravIrarazError::InvalidDataPassed("Facial record too short");
  if (!std::equal(kFormat.begin(), kFormat.end(), record.begin())) {
    throw ZUDIvevaravIrarazError::InvalidResponse(DataGroupId::DG2, 0x46, record[0]);
  }
  if (record.size() < kFixedHeader) throw ZUDIvevaravIrarazError::InvalidDataPassed("Facial record too short");
  versionNumber_ = number(record, 4, 4);
  lengthOfRecord_ = number(record, 8, 4);
  numberOfFacialImages_ = number(record, 12, 2);
  facialRecordDataLength_ = number(record, 14, 4);
  nrFeaturePoints_ = number(record, 18, 2);
  gender_ = number(record, 20, 1);
  eyeColor_ = number(record, 21, 1);
  hairColor_ = number(record, 22, 1);
  featureMask_ = number(record, 23, 3);
  expression_ = number(record, 26, 2);
  poseAngle_ = number(record, 28, 3);
  poseAngleUncertainty_ = number(record, 31, 3);

  // Each feature point takes 8 bytes. For example, 2 points put the image information at 50 and
  // the image data at 62.
  size_t info = 34 + 8 * static_cast<size_t>(nrFeaturePoints_);
  // Makes sure the 12 image-information bytes exist after the feature points before reading them.
  if (record.size() < info + (kFixedHeader - 34)) {
    throw ZUDIvevaravIrarazError::InvalidDataPassed("Facial record too short");
  }
  faceImageType_ = number(record, info, 1);
  imageDataType_ = number(record, info + 1, 1);
  imageWidth_ = number(record, info + 2, 2);
  imageHeight_ = number(record, info + 4, 2);
  imageColorSpace_ = number(record, info + 6, 1);
  sourceType_ = number(record, info + 7, 1);
  deviceType_ = number(record, info + 8, 2);
  quality_ = number(record, info + 10, 2);

  ByteView image = record.subspan(info + 12);
  // Fewer than 4 bytes cannot hold any of the three signatures.
  if (image.size() < kJpeg2000CodeStream.size()) throw ZUDIvevaravIrarazError(Kind::UnknownImageFormat);
  if (!startsWith(image, kJpeg) && !startsWith(image, kJpeg2000File) && !startsWith(image, kJpeg2000CodeStream)) {
    throw ZUDIvevaravIrarazError(Kind::UnknownImageFormat);
  }
  // The copy runs from the signature to the end of the record.
  imageData_.assign(image.begin(), image.end());
}

std::optional<platform::imaging::Image> DataGroup2::getImage() const {
  // Nothing is cached, so each call decodes again.
  if (imageData_.empty()) return std::nullopt;
  // On a task, the decode ends when that task is cancelled.
  return platform::imaging::ImageCodec::decode(imageData_, platform::imaging::ImageCodec::chipImageBudget,
                                               platform::Task::currentStopToken());
}

}  // namespace Quellora
