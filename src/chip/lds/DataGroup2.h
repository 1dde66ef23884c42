#pragma once

#include <cstdint>

#include "chip/crypto/ByteView.h"
#include "chip/lds/DataGroup.h"
#include "platform/imaging/Image.h"

namespace Quellora {

// DG2: the first facial record (ISO/IEC 19794-5) of the biometric template,
// its header fields and the JPEG or JPEG 2000 image bytes.
class DataGroup2 : public DataGroup {
 public:
  // Raises InvalidResponse for a tag out of place or a record without "FAC\0",
  // UnknownImageFormat for another image format, InvalidDataPassed for a
  // record shorter than its header.
  explicit DataGroup2(Bytes data);

  DataGroupId datagroupType() const override { return DataGroupId::DG2; }

  int64_t nrImages() const { return nrImages_; }
  int64_t versionNumber() const { return versionNumber_; }
  int64_t lengthOfRecord() const { return lengthOfRecord_; }
  int64_t numberOfFacialImages() const { return numberOfFacialImages_; }
  int64_t facialRecordDataLength() const { return facialRecordDataLength_; }
  int64_t nrFeaturePoints() const { return nrFeaturePoints_; }
  int64_t gender() const { return gender_; }
  int64_t eyeColor() const { return eyeColor_; }
  int64_t hairColor() const { return hairColor_; }
  int64_t featureMask() const { return featureMask_; }
  int64_t expression() const { return expression_; }
  int64_t poseAngle() const { return poseAngle_; }
  int64_t poseAngleUncertainty() const { return poseAngleUncertainty_; }
  int64_t faceImageType() const { return faceImageType_; }
  int64_t imageDataType() const { return imageDataType_; }
  int64_t imageWidth() const { return imageWidth_; }
  int64_t imageHeight() const { return imageHeight_; }
  int64_t imageColorSpace() const { return imageColorSpace_; }
  int64_t sourceType() const { return sourceType_; }
  int64_t deviceType() const { return deviceType_; }
  int64_t quality() const { return quality_; }
  // From the image signature to the end of the record.
  const Bytes& imageData() const { return imageData_; }
  // The decoded picture; none when the bytes are empty or do not decode.
  std::optional<platform::imaging::Image> getImage() const;

 protected:
  void parse(const Bytes& data) override;

 private:
  void parseISO19794_5(ByteView record);

  int64_t nrImages_ = 0;
  int64_t versionNumber_ = 0;
  int64_t lengthOfRecord_ = 0;
  int64_t numberOfFacialImages_ = 0;
  int64_t facialRecordDataLength_ = 0;
  int64_t nrFeaturePoints_ = 0;
  int64_t gender_ = 0;
  int64_t eyeColor_ = 0;
  int64_t hairColor_ = 0;
  int64_t featureMask_ = 0;
  int64_t expression_ = 0;
  int64_t poseAngle_ = 0;
  int64_t poseAngleUncertainty_ = 0;
  int64_t faceImageType_ = 0;
  int64_t imageDataType_ = 0;
  int64_t imageWidth_ = 0;
  int64_t imageHeight_ = 0;
  int64_t imageColorSpace_ = 0;
  int64_t sourceType_ = 0;
  int64_t deviceType_ = 0;
  int64_t quality_ = 0;
  Bytes imageData_;
};

}  // namespace Quellora
