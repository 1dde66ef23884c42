/*
 * Declares FaceImageInfo, a value type holding eight optional coded features taken from a DG2
 * record. It also declares rawValue overloads and fromRawValue specializations that convert each
 * enumeration to and from its int64_t code. Every enumerator's value is the code itself, so
 * rawValue is a plain cast and fromRawValue only checks membership before casting back.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "quellora/RawValue.h"

namespace Quellora {

// A forward declaration is enough because from takes the group only by reference.
class DataGroup2;

// The coded facial features of a DG2 record (ISO/IEC 19794-5 codes).
struct FaceImageInfo {
  enum class Expression : int64_t {
    unspecified = 0, neutral = 1, smileClosed = 2, smileOpen = 3, raisedEyebrows = 4, eyesLookingAway = 5,
    squinting = 6, frowning = 7
  };
  // 255 lies outside the dense 0 to 7 range, which is why fromRawValue lists the accepted codes
  // instead of checking bounds.
  enum class EyeColor : int64_t {
    unspecified = 0, black = 1, blue = 2, brown = 3, gray = 4, green = 5, multiColored = 6, pink = 7, unknown = 255
  };
  enum class FaceImageType : int64_t { basic = 0, fullFrontal = 1, tokenFrontal = 2 };
  // Each value is a single bit of a mask, and one enumerator names one feature, never a
  // combination.
  enum class Features : int64_t {
    featuresAreSpecified = 1, glasses = 2, moustache = 4, beard = 8, teethVisible = 16, blink = 32, mouthOpen = 64,
    leftEyePatch = 128, rightEyePath = 256, darkGlasses = 512, distortingMedicalCondition = 1024
  };
  enum class HairColor : int64_t {
    unspecified = 0, bald = 1, black = 2, blonde = 3, brown = 4, gray = 5, white = 6, red = 7, green = 8, blue = 9,
    unknown = 255
  };
  enum class ImageColorSpace : int64_t { unspecified = 0, rgb24 = 1, yuv422 = 2, gray8 = 3, other = 4 };
  enum class ImageDataType : int64_t { jpeg = 0, jpeg2000 = 1 };
  enum class SourceType : int64_t {
    unspecified = 0, staticPhotoUnknownSource = 1, staticPhotoDigitalCam = 2, staticPhotoScanner = 3,
    videoFrameUnknownSource = 4, videoFrameAnalogCam = 5, videoFrameDigitalCam = 6, unknown = 7
  };

  std::optional<Expression> expression;
  std::optional<EyeColor> eyeColor;
  std::optional<FaceImageType> faceImageType;
  // Holds a single feature. A DG2 mask of 0, or one with two or more bits set, leaves this empty.
  std::optional<Features> features;
  std::optional<HairColor> hairColor;
  std::optional<ImageColorSpace> imageColorSpace;
  std::optional<ImageDataType> imageDataType;
  std::optional<SourceType> sourceType;

  // Each code through its enumeration; a code outside it leaves the field absent.
  static FaceImageInfo from(const DataGroup2& dg2);

  // The defaulted comparison checks all eight optionals, so two records are equal only when every
  // field agrees, absence included.
  bool operator==(const FaceImageInfo&) const = default;
};

// Every enumeration is backed by int64_t and its enumerators equal the codes, so the cast returns
// the DG2 code unchanged.
inline int64_t rawValue(FaceImageInfo::Expression e) { return static_cast<int64_t>(e); }
inline int64_t rawValue(FaceImageInfo::EyeColor e) { return static_cast<int64_t>(e); }
inline int64_t rawValue(FaceImageInfo::FaceImageType e) { return static_cast<int64_t>(e); }
inline int64_t rawValue(FaceImageInfo::Features e) { return static_cast<int64_t>(e); }
inline int64_t rawValue(FaceImageInfo::HairColor e) { return static_cast<int64_t>(e); }
inline int64_t rawValue(FaceImageInfo::ImageColorSpace e) { return static_cast<int64_t>(e); }
inline int64_t rawValue(FaceImageInfo::ImageDataType e) { return static_cast<int64_t>(e); }
inline int64_t rawValue(FaceImageInfo::SourceType e) { return static_cast<int64_t>(e); }

// The specializations are declared in the header so every translation unit sees them before use.
// Otherwise a call could instantiate the primary template, which the language forbids once an
// explicit specialization exists.
template <>
std::optional<FaceImageInfo::Expression> fromRawValue<FaceImageInfo::Expression>(int64_t raw);
template <>
std::optional<FaceImageInfo::EyeColor> fromRawValue<FaceImageInfo::EyeColor>(int64_t raw);
template <>
std::optional<FaceImageInfo::FaceImageType> fromRawValue<FaceImageInfo::FaceImageType>(int64_t raw);
template <>
std::optional<FaceImageInfo::Features> fromRawValue<FaceImageInfo::Features>(int64_t raw);
template <>
std::optional<FaceImageInfo::HairColor> fromRawValue<FaceImageInfo::HairColor>(int64_t raw);
template <>
std::optional<FaceImageInfo::ImageColorSpace> fromRawValue<FaceImageInfo::ImageColorSpace>(int64_t raw);
template <>
std::optional<FaceImageInfo::ImageDataType> fromRawValue<FaceImageInfo::ImageDataType>(int64_t raw);
template <>
std::optional<FaceImageInfo::SourceType> fromRawValue<FaceImageInfo::SourceType>(int64_t raw);

}  // namespace Quellora
