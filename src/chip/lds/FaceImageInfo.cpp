/*
 * Turns the raw integer codes of a DG2 record into the optional enumerations of FaceImageInfo.
 * Each fromRawValue specialization lists the codes it accepts and hands them to oneOf, which casts
 * only when the raw value is among them. FaceImageInfo::from applies one specialization per DG2
 * accessor.
 */
#include "chip/lds/FaceImageInfo.h"

#include <algorithm>
#include <initializer_list>

#include "chip/lds/DataGroup2.h"

namespace Quellora {

namespace {

// Casting an unlisted integer to a scoped enum would give a value with no named enumerator, so
// membership is checked first. For example, oneOf<EyeColor>(8, ...) finds no 8 and returns none,
// while 255 passes.
template <class E>
std::optional<E> oneOf(int64_t raw, std::initializer_list<int64_t> codes) {
  if (std::find(codes.begin(), codes.end(), raw) == codes.end()) return std::nullopt;
  return static_cast<E>(raw);
}

}  // namespace

template <>
std::optional<FaceImageInfo::Expression> fromRawValue<FaceImageInfo::Expression>(int64_t raw) {
  return oneOf<FaceImageInfo::Expression>(raw, {0, 1, 2, 3, 4, 5, 6, 7});
}
template <>
std::optional<FaceImageInfo::EyeColor> fromRawValue<FaceImageInfo::EyeColor>(int64_t raw) {
  return oneOf<FaceImageInfo::EyeColor>(raw, {0, 1, 2, 3, 4, 5, 6, 7, 255});
}
template <>
std::optional<FaceImageInfo::FaceImageType> fromRawValue<FaceImageInfo::FaceImageType>(int64_t raw) {
  return oneOf<FaceImageInfo::FaceImageType>(raw, {0, 1, 2});
}
template <>
std::optional<FaceImageInfo::Features> fromRawValue<FaceImageInfo::Features>(int64_t raw) {
  // Only single-bit values are accepted. A mask of 0, or one that combines features such as 3,
  // returns none.
  return oneOf<FaceImageInfo::Features>(raw, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024});
}
template <>
std::optional<FaceImageInfo::HairColor> fromRawValue<FaceImageInfo::HairColor>(int64_t raw) {
  return oneOf<FaceImageInfo::HairColor>(raw, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 255});
}
template <>
std::optional<FaceImageInfo::ImageColorSpace> fromRawValue<FaceImageInfo::ImageColorSpace>(int64_t raw) {
  return oneOf<FaceImageInfo::ImageColorSpace>(raw, {0, 1, 2, 3, 4});
}
template <>
std::optional<FaceImageInfo::ImageDataType> fromRawValue<FaceImageInfo::ImageDataType>(int64_t raw) {
  return oneOf<FaceImageInfo::ImageDataType>(raw, {0, 1});
}
template <>
std::optional<FaceImageInfo::SourceType> fromRawValue<FaceImageInfo::SourceType>(int64_t raw) {
  return oneOf<FaceImageInfo::SourceType>(raw, {0, 1, 2, 3, 4, 5, 6, 7});
}

FaceImageInfo FaceImageInfo::from(const DataGroup2& dg2) {
  // Aggregate initialization follows field declaration order, so this list must run from
  // expression to sourceType in that order.
  return {fromRawValue<Expression>(dg2.expression()),         fromRawValue<EyeColor>(dg2.eyeColor()),
          fromRawValue<FaceImageType>(dg2.faceImageType()),   fromRawValue<Features>(dg2.featureMask()),
          fromRawValue<HairColor>(dg2.hairColor()),           fromRawValue<ImageColorSpace>(dg2.imageColorSpace()),
          fromRawValue<ImageDataType>(dg2.imageDataType()),   fromRawValue<SourceType>(dg2.sourceType())};
}

}  // namespace Quellora
