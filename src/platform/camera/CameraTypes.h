#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The small value types of the camera: device kinds, modes, presets and times.
namespace Quellora::platform::camera {

enum class DeviceType { builtInWideAngleCamera, builtInUltraWideCamera, builtInTelephotoCamera,
                        builtInDualCamera, builtInDualWideCamera, builtInTripleCamera, external };
enum class Position { unspecified, back, front };
enum class FocusMode { locked, autoFocus, continuousAutoFocus };
enum class ExposureMode { locked, autoExpose, continuousAutoExposure, custom };
enum class WhiteBalanceMode { locked, autoWhiteBalance, continuousAutoWhiteBalance };
enum class ColorSpace { sRGB, P3_D65, HLG_BT2020, appleLog };
enum class TorchMode { off, on, autoMode };
enum class FlashMode { off, on, autoMode };
enum class MetadataObjectType { pdf417, face };
enum class SessionPreset { inputPriority, photo, high, medium, low };
enum class VideoStabilizationMode { off, standard, cinematic, cinematicExtended, autoMode };
// The legacy connection orientation (1...4 as on the phone).
enum class VideoOrientation { portrait = 1, portraitUpsideDown = 2, landscapeRight = 3, landscapeLeft = 4 };
// Strict: a misuse the phone would abort on throws CameraUsageError. Lenient: clamped and logged.
enum class UsageMode { strict, lenient };

// A rational time, value / timescale seconds; value 0 is "invalid" (the default).
struct CMTime {
  int64_t value = 0;
  int32_t timescale = 0;
  bool isValid() const { return value > 0 && timescale > 0; }
  double seconds() const { return isValid() ? double(value) / timescale : 0; }
  bool operator==(const CMTime&) const = default;
};

struct FrameRateRange {
  double minFrameRate = 0;
  double maxFrameRate = 0;
  bool operator==(const FrameRateRange&) const = default;
};

std::string_view rawValue(DeviceType value);
std::string_view rawValue(Position value);
std::string_view rawValue(FocusMode value);
std::string_view rawValue(ExposureMode value);
std::string_view rawValue(WhiteBalanceMode value);
std::string_view rawValue(ColorSpace value);
std::string_view rawValue(TorchMode value);
std::string_view rawValue(MetadataObjectType value);
std::string_view rawValue(SessionPreset value);
std::string_view rawValue(VideoStabilizationMode value);

template <class T>
std::optional<T> fromRawValue(std::string_view text);

}  // namespace Quellora::platform::camera
