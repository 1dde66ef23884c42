/*
 * Gathers what the kit reports about the device: uname fields, an optional model override from the
 * environment, the DMI product family, and a per-installation vendor UUID kept in a file under the
 * data folder. fromSystem calls the helpers in that order, so a valid override always replaces
 * uname's machine field. The vendor identifier is created and stored the first time no valid
 * stored one is found.
 */
#include "platform/device/DeviceInfo.h"

#include <sys/random.h>
#include <sys/utsname.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>

#include "platform/foundation/FileLocations.h"
#include "platform/log/OSLog.h"

namespace Quellora::platform {

namespace fs = std::filesystem;

std::string makeUUIDString() {
  std::array<unsigned char, 16> bytes{};
  size_t filled = 0;
  // getrandom may return fewer bytes than asked for, or fail; the loop keeps asking for the rest
  // until all 16 bytes are filled.
  while (filled < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n > 0) filled += static_cast<size_t>(n);
  }
  // Sets the version nibble to 4 and the top two bits of byte 8 to 10, the RFC 4122 layout for a
  // random UUID.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  // 32 hex digits, 4 dashes and the terminating NUL make 37.
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
                bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

namespace {
std::optional<std::string> vendorIdentifier(const fs::path& dataHome) {
  static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  const fs::path file = dataHome / "vendor-id";
  {
    std::ifstream in(file);
    std::string stored;
    // A stored value counts only if it is upper-case 8-4-4-4-12 text; anything else, lower case
    // included, is replaced by a fresh UUID.
    if (in >> stored && std::regex_match(stored, uuid)) return stored;
  }
  std::string made = makeUUIDString();
  try {
    createPrivateFolder(dataHome);
    writeFileAtomically(file, made);
  } catch (const fs::filesystem_error&) {
    return std::nullopt;  // no place to keep it: the system has none to give
  }
  return made;
}

// QUELLORA_DEVICE_MODEL, when it has the shape of a model identifier ("iPhone13,2").
std::optional<std::string> modelOverride() {
  const char* value = std::getenv("QUELLORA_DEVICE_MODEL");
  if (!value || !*value) return std::nullopt;
  // "iPhone13,2" matches; "x86_64" does not, since a comma and more digits must follow.
  static const std::regex model("[A-Za-z]+[0-9]+,[0-9]+");
  if (std::regex_match(value, model)) return std::string(value);
  OSLog("com.quellora.platform", "device")
      .log(OSLogType::error, std::string("QUELLORA_DEVICE_MODEL=") + value + " is not a model identifier; using uname");
  return std::nullopt;
}
}  // namespace

DeviceInfo DeviceInfo::fromSystem(const fs::path& dataHome) {
  struct utsname names;
  std::memset(&names, 0, sizeof names);
  DeviceInfo info;
  if (uname(&names) == 0) {
    info.machineIdentifier = names.machine;
    info.systemName = names.sysname;
    info.systemVersion = names.release;
  }
  // This is applied even when uname failed and left the fields empty.
  if (auto model = modelOverride()) info.machineIdentifier = *model;
  info.model = modelFamily("/sys/class/dmi/id/product_family");
  info.identifierForVendor = vendorIdentifier(dataHome);
  return info;
}

std::string DeviceInfo::modelFamily(const fs::path& productFamilyFile) {
  std::ifstream file(productFamilyFile);
  std::string line;
  if (!file || !std::getline(file, line)) return "Linux";
  constexpr const char* blanks = " \t\r\n";
  const size_t first = line.find_first_not_of(blanks);
  if (first == std::string::npos) return "Linux";
  // Example: "  Family \r" gives first 2 and last 7, so the substring of length 6 is "Family".
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

}  // namespace Quellora::platform
