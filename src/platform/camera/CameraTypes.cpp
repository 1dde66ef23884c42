/*
 * Converts the camera enums to and from their text names, using one constant table per enum. Each
 * table is a fixed-size array of value and name pairs. rawValue finds a value's name by linear
 * scan, and fromRawValue does the reverse with an exact, case-sensitive match. Device events
 * record settings by these names.
 */
#include "platform/camera/CameraTypes.h"

#include <array>
#include <utility>

namespace Quellora::platform::camera {

namespace {
// N is the entry count. The array type fixes it, so each table's N must cover its initialiser.
template <class T, size_t N>
using Names = std::array<std::pair<T, std::string_view>, N>;

// Entries follow the enum's declaration order, though lookups scan the table rather than index it
// by value.
constexpr Names<DeviceType, 7> deviceTypes{{{DeviceType::builtInWideAngleCamera, "builtInWideAngleCamera"},
                                            {DeviceType::builtInUltraWideCamera, "builtInUltraWideCamera"},
                                            {DeviceType::builtInTelephotoCamera, "builtInTelephotoCamera"},
                                            {DeviceType::builtInDualCamera, "builtInDualCamera"},
                                            {DeviceType::builtInDualWideCamera, "builtInDualWideCamera"},
                                            {DeviceType::builtInTripleCamera, "builtInTripleCamera"},
                                            {DeviceType::external, "external"}}};
// Position::unspecified has a name too, so it round-trips through text like the other positions.
constexpr Names<Position, 3> positions{{{Position::unspecified, "unspecified"}, {Position::back, "back"},
                                        {Position::front, "front"}}};
constexpr Names<FocusMode, 3> focusModes{{{FocusMode::locked, "locked"}, {FocusMode::autoFocus, "autoFocus"},
                                          {FocusMode::continuousAutoFocus, "continuousAutoFocus"}}};
constexpr Names<ExposureMode, 4> exposureModes{{{ExposureMode::locked, "locked"},
                                                {ExposureMode::autoExpose, "autoExpose"},
                                                {ExposureMode::continuousAutoExposure, "continuousAutoExposure"},
                                                {ExposureMode::custom, "custom"}}};
constexpr Names<WhiteBalanceMode, 3> whiteBalanceModes{
    {{WhiteBalanceMode::locked, "locked"},
     {WhiteBalanceMode::autoWhiteBalance, "autoWhiteBalance"},
     {WhiteBalanceMode::continuousAutoWhiteBalance, "continuousAutoWhiteBalance"}}};
constexpr Names<ColorSpace, 4> colorSpaces{{{ColorSpace::sRGB, "sRGB"}, {ColorSpace::P3_D65, "P3_D65"},
                                            {ColorSpace::HLG_BT2020, "HLG_BT2020"},
                                            {ColorSpace::appleLog, "appleLog"}}};
// TorchMode::autoMode is named "auto", so its text differs from the enumerator.
constexpr Names<TorchMode, 3> torchModes{{{TorchMode::off, "off"}, {TorchMode::on, "on"},
                                          {TorchMode::autoMode, "auto"}}};
// The pdf417 name is not the enumerator's spelling; text must match this name exactly to parse.
constexpr Names<MetadataObjectType, 2> metadataTypes{{{MetadataObjectType::pdf417, "org.iso.PDF417"},
                                                      {MetadataObjectType::face, "face"}}};
constexpr Names<SessionPreset, 5> presets{{{SessionPreset::inputPriority, "inputPriority"},
                                           {SessionPreset::photo, "photo"}, {SessionPreset::high, "high"},
                                           {SessionPreset::medium, "medium"}, {SessionPreset::low, "low"}}};
// As with torch modes, VideoStabilizationMode::autoMode is written "auto".
constexpr Names<VideoStabilizationMode, 5> stabilizationModes{
    {{VideoStabilizationMode::off, "off"}, {VideoStabilizationMode::standard, "standard"},
     {VideoStabilizationMode::cinematic, "cinematic"},
     {VideoStabilizationMode::cinematicExtended, "cinematicExtended"},
     {VideoStabilizationMode::autoMode, "auto"}}};

// Returns the first name paired with value. A value absent from the table, such as one cast from
// an out-of-range integer, gives "unknown".
template <class T, size_t N>
std::string_view nameIn(const Names<T, N>& names, T value) {
  // Structured binding over each pair; the scan stops at the first match.
  for (const auto& [item, name] : names) {
    if (item == value) return name;
  }
  return "unknown";
}

// Reverse lookup: the first entry whose name equals text exactly. Example: "back" gives
// Position::back, while "Back" gives nullopt, as does any text not in the table.
template <class T, size_t N>
std::optional<T> valueIn(const Names<T, N>& names, std::string_view text) {
  for (const auto& [item, name] : names) {
    if (name == text) return item;
  }
  return std::nullopt;
}
}  // namespace

// Each overload picks its table by the argument's type. The result views a constant literal, so it
// stays valid for the whole program.
std::string_view rawValue(DeviceType value) { return nameIn(deviceTypes, value); }
std::string_view rawValue(Position value) { return nameIn(positions, value); }
std::string_view rawValue(FocusMode value) { return nameIn(focusModes, value); }
std::string_view rawValue(ExposureMode value) { return nameIn(exposureModes, value); }
std::string_view rawValue(WhiteBalanceMode value) { return nameIn(whiteBalanceModes, value); }
std::string_view rawValue(ColorSpace value) { return nameIn(colorSpaces, value); }
std::string_view rawValue(TorchMode value) { return nameIn(torchModes, value); }
std::string_view rawValue(MetadataObjectType value) { return nameIn(metadataTypes, value); }
std::string_view rawValue(SessionPreset value) { return nameIn(presets, value); }
std::string_view rawValue(VideoStabilizationMode value) { return nameIn(stabilizationModes, value); }

// Explicit specialisations of the header's template; each delegates to valueIn with its type's
// table.
template <>
std::optional<DeviceType> fromRawValue<DeviceType>(std::string_view text) { return valueIn(deviceTypes, text); }
template <>
std::optional<Position> fromRawValue<Position>(std::string_view text) { return valueIn(positions, text); }
template <>
std::optional<FocusMode> fromRawValue<FocusMode>(std::string_view text) { return valueIn(focusModes, text); }
template <>
std::optional<ExposureMode> fromRawValue<ExposureMode>(std::string_view text) {
  return valueIn(exposureModes, text);
}
template <>
std::optional<WhiteBalanceMode> fromRawValue<WhiteBalanceMode>(std::string_view text) {
  return valueIn(whiteBalanceModes, text);
}
template <>
std::optional<ColorSpace> fromRawValue<ColorSpace>(std::string_view text) { return valueIn(colorSpaces, text); }
template <>
std::optional<MetadataObjectType> fromRawValue<MetadataObjectType>(std::string_view text) {
  return valueIn(metadataTypes, text);
}
template <>
std::optional<SessionPreset> fromRawValue<SessionPreset>(std::string_view text) { return valueIn(presets, text); }

}  // namespace Quellora::platform::camera
