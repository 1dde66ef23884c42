/*
 * Turns a parsed JSON catalogue into device descriptions, checking every field as it goes. The
 * first bad field throws CatalogueError with a dotted path such as devices[2].formats[0].width.
 * Fields wraps one JSON object and its path; device builds a description and calls format and
 * rateRange for its nested lists, each extending the path. fromJson then rejects repeated
 * uniqueIDs and constituents that do not name another device. load only reads and parses the file
 * before handing it to fromJson.
 */
#include "platform/camera/DeviceCatalogue.h"

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/camera/CameraError.h"

namespace Quellora::platform::camera {

using nlohmann::json;

namespace {
// Reads fields of one JSON object, naming each by its path in errors.
class Fields {
 public:
  Fields(const json& object, std::string path) : object_(object), path_(std::move(path)) {
    // Checking the type here lets every accessor use contains and at without checking it again.
    if (!object_.is_object()) fail(path_, "must be an object");
  }

  [[noreturn]] static void fail(const std::string& path, const std::string& what) {
    throw CatalogueError("camera catalogue: " + path + " " + what);
  }
  // The top-level wrapper has an empty path, so its keys print bare, as "devices" rather than
  // ".devices".
  std::string pathOf(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
  bool has(const std::string& key) const { return object_.contains(key); }

  const json& field(const std::string& key, json::value_t type, const char* typeName) const {
    if (!object_.contains(key)) fail(pathOf(key), "is missing");
    const json& value = object_.at(key);
    // A JSON number may be held as an integer or a float; asking for number_float accepts either,
    // so a width written as 640 passes.
    const bool numberOk = type == json::value_t::number_float && value.is_number();
    if (value.type() != type && !numberOk) fail(pathOf(key), std::string("must be ") + typeName);
    return value;
  }
  std::string text(const std::string& key) const { return field(key, json::value_t::string, "a string"); }
  double number(const std::string& key) const { return field(key, json::value_t::number_float, "a number"); }
  bool flag(const std::string& key) const { return field(key, json::value_t::boolean, "true or false"); }
  const json& list(const std::string& key) const { return field(key, json::value_t::array, "a list"); }

  template <class T>
  T named(const std::string& key) const {
    return namedValue<T>(text(key), pathOf(key));
  }
  template <class T>
  std::vector<T> namedList(const std::string& key) const {
    std::vector<T> values;
    const json& items = list(key);
    for (size_t i = 0; i < items.size(); ++i) {
      const std::string path = pathOf(key) + "[" + std::to_string(i) + "]";
      if (!items[i].is_string()) fail(path, "must be a string");
      values.push_back(namedValue<T>(items[i].get<std::string>(), path));
    }
    return values;
  }
  std::vector<double> numbers(const std::string& key) const {
    std::vector<double> values;
    const json& items = list(key);
    for (size_t i = 0; i < items.size(); ++i) {
      if (!items[i].is_number()) fail(pathOf(key) + "[" + std::to_string(i) + "]", "must be a number");
      values.push_back(items[i].get<double>());
    }
    return values;
  }

 private:
  template <class T>
  static T namedValue(const std::string& text, const std::string& path) {
    // fromRawValue gives an empty optional for unknown text, and fail never returns, so control
    // cannot run off the end.
    if (auto value = fromRawValue<T>(text)) return *value;
    fail(path, "has an unknown value \"" + text + "\"");
  }

  const json& object_;
  std::string path_;
};

FrameRateRange rateRange(const json& item, const std::string& path) {
  // Each range is a two-number array: [15, 30] gives minFrameRate 15 and maxFrameRate 30, while
  // [30, 15] or [0, 30] is rejected.
  if (!item.is_array() || item.size() != 2 || !item[0].is_number() || !item[1].is_number())
    Fields::fail(path, "must be [minimum, maximum]");
  const FrameRateRange range{item[0].get<double>(), item[1].get<double>()};
  if (range.minFrameRate <= 0 || range.maxFrameRate < range.minFrameRate)
    Fields::fail(path, "must have 0 < minimum <= maximum");
  return range;
}

DeviceFormat format(const json& item, const std::string& path) {
  const Fields f(item, path);
  DeviceFormat format;
  // The number is truncated to int before the checks, so 640.7 becomes 640 and passes.
  format.width = static_cast<int>(f.number("width"));
  format.height = static_cast<int>(f.number("height"));
  // Sizes must be even: 641x480 fails on width % 2.
  if (format.width <= 0 || format.height <= 0 || format.width % 2 || format.height % 2)
    Fields::fail(f.pathOf("width"), "and height must be positive and even");
  const json& ranges = f.list("frameRateRanges");
  if (ranges.empty()) Fields::fail(f.pathOf("frameRateRanges"), "must not be empty");
  for (size_t i = 0; i < ranges.size(); ++i)
    format.videoSupportedFrameRateRanges.push_back(
        rateRange(ranges[i], f.pathOf("frameRateRanges") + "[" + std::to_string(i) + "]"));
  format.supportedColorSpaces = f.namedList<ColorSpace>("colorSpaces");
  format.videoMaxZoomFactor = f.number("videoMaxZoomFactor");
  if (format.videoMaxZoomFactor < 1) Fields::fail(f.pathOf("videoMaxZoomFactor"), "must be at least 1");
  format.minISO = f.number("minISO");
  format.maxISO = f.number("maxISO");
  format.isVideoHDRSupported = f.flag("videoHDRSupported");
  return format;
}

DeviceDescription device(const json& item, const std::string& path) {
  const Fields f(item, path);
  DeviceDescription d;
  d.uniqueID = f.text("uniqueID");
  d.deviceType = f.named<DeviceType>("deviceType");
  d.position = f.named<Position>("position");
  d.localizedName = f.text("localizedName");
  const json& formats = f.list("formats");
  if (formats.empty()) Fields::fail(f.pathOf("formats"), "must not be empty");
  for (size_t i = 0; i < formats.size(); ++i)
    d.formats.push_back(format(formats[i], f.pathOf("formats") + "[" + std::to_string(i) + "]"));
  const double active = f.number("activeFormat");
  // activeFormat must be a whole index into the formats just read. With three formats, 2 passes,
  // while 3 and -1 fail; 1.5 also fails, because it casts to 1, which differs from 1.5.
  if (active < 0 || active >= double(d.formats.size()) || active != static_cast<double>(static_cast<size_t>(active)))
    Fields::fail(f.pathOf("activeFormat"), "must index formats");
  d.activeFormat = static_cast<size_t>(active);
  d.focusModes = f.namedList<FocusMode>("focusModes");
  d.focusPointOfInterestSupported = f.flag("focusPointOfInterestSupported");
  d.exposureModes = f.namedList<ExposureMode>("exposureModes");
  d.exposurePointOfInterestSupported = f.flag("exposurePointOfInterestSupported");
  const std::vector<double> bias = f.numbers("exposureTargetBiasRange");
  // Exactly two numbers are needed, and the first may not be above the second: [-2, 2] passes,
  // while [2, -2] or [0] fails.
  if (bias.size() != 2 || bias[0] > bias[1]) Fields::fail(f.pathOf("exposureTargetBiasRange"), "must be [minimum, maximum]");
  d.minExposureTargetBias = bias[0];
  d.maxExposureTargetBias = bias[1];
  d.whiteBalanceModes = f.namedList<WhiteBalanceMode>("whiteBalanceModes");
  d.hasTorch = f.flag("hasTorch");
  d.iso = f.number("iso");
  d.metadataObjectTypes = f.namedList<MetadataObjectType>("metadataObjectTypes");
  d.presets = f.namedList<SessionPreset>("presets");
  d.contentAwareDistortionCorrectionSupported = f.flag("contentAwareDistortionCorrection");
  // Switch-over factors are read only when constituents are present, and then they are required as
  // well.
  if (f.has("constituents")) {
    for (const json& id : f.list("constituents")) {
      if (!id.is_string()) Fields::fail(f.pathOf("constituents"), "must hold uniqueIDs");
      d.constituentIDs.push_back(id.get<std::string>());
    }
    d.switchOverVideoZoomFactors = f.numbers("switchOverZoomFactors");
  }
  // Without a source key, source stays empty.
  if (f.has("source")) d.source = f.text("source");
  return d;
}
}  // namespace

DeviceCatalogue DeviceCatalogue::fromJson(const json& catalogueJson) {
  const Fields top(catalogueJson, "");
  DeviceCatalogue catalogue;
  const json& devices = top.list("devices");
  if (devices.empty()) Fields::fail("devices", "must not be empty");
  // ids collects every uniqueID and is used again in the constituent check, so that check must
  // follow this loop.
  std::set<std::string> ids;
  for (size_t i = 0; i < devices.size(); ++i) {
    const std::string path = "devices[" + std::to_string(i) + "]";
    DeviceDescription d = device(devices[i], path);
    // set::insert reports false for an ID already seen, so the error names the later device that
    // repeats it.
    if (!ids.insert(d.uniqueID).second) Fields::fail(path + ".uniqueID", "repeats \"" + d.uniqueID + "\"");
    catalogue.devices_.push_back(std::move(d));
  }
  // Constituents are checked only after all devices are read, so a virtual device may name devices
  // listed after it.
  for (size_t i = 0; i < catalogue.devices_.size(); ++i) {
    for (const std::string& id : catalogue.devices_[i].constituentIDs) {
      // A device that names itself gets the same unknown-device message.
      if (!ids.count(id) || id == catalogue.devices_[i].uniqueID)
        Fields::fail("devices[" + std::to_string(i) + "].constituents", "names an unknown device \"" + id + "\"");
    }
  }
  return catalogue;
}

DeviceCatalogue DeviceCatalogue::load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw CatalogueError("camera catalogue: cannot read " + file.string());
  // With a null callback and exceptions off, malformed input gives a discarded value instead of
  // throwing; the next line turns it into CatalogueError.
  json parsed = json::parse(in, nullptr, false);
  if (parsed.is_discarded()) throw CatalogueError("camera catalogue: " + file.string() + " is not JSON");
  return fromJson(parsed);
}

}  // namespace Quellora::platform::camera
