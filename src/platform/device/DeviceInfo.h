#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Quellora::platform {

enum class UserInterfaceIdiom { unspecified, phone, pad, tv, carPlay, mac, vision };

struct ScreenSize {
  double width = 393;
  double height = 852;
};

// The parts of the screen that system bars cover, in points.
struct ScreenInsets {
  double top = 59;
  double bottom = 34;
};

// What the kit may know of the device it runs on.
struct DeviceInfo {
  // The machine field of uname: for example "x86_64" here, "iPhone15,2" on a phone;
  // QUELLORA_DEVICE_MODEL overrides it (to reach the older-device behaviour with "iPhone13,2").
  std::string machineIdentifier;
  // The model family sent to the services: "iPhone" or "iPad" on a phone; here the DMI
  // product family, or "Linux" when there is none.
  std::string model = "Linux";
  // Upper-case UUID text, stable for this installation; absent when none can be had.
  std::optional<std::string> identifierForVendor;
  std::string systemName;
  std::string systemVersion;
  UserInterfaceIdiom userInterfaceIdiom = UserInterfaceIdiom::phone;
  ScreenSize screenSize;
  ScreenInsets safeAreaInsets;
  // Pixels per point.
  double screenScale = 3;

  // Reads uname (or QUELLORA_DEVICE_MODEL), and the vendor identifier kept in `dataHome` (made on first use).
  static DeviceInfo fromSystem(const std::filesystem::path& dataHome);
  // The first line of a DMI product family file, trimmed; "Linux" when it is missing or blank.
  static std::string modelFamily(const std::filesystem::path& productFamilyFile);
};

// A fresh random (version 4) UUID as upper-case 8-4-4-4-12 text.
std::string makeUUIDString();

}  // namespace Quellora::platform
