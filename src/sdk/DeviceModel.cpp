/*
 * Maps machine identifiers to marketing names through a fixed table searched front to back. The
 * no-argument modelName reads the current device's identifier from the platform services and
 * delegates to the string form, so both share one matching rule. Nothing is cached, and an
 * unlisted identifier is returned as it came in.
 */
#include "sdk/DeviceModel.h"

#include <array>
#include <utility>

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"

namespace Quellora {

namespace {
// Several identifiers share one name, but each identifier appears only once, so the order of
// entries does not change any result. The declared length must match the number of entries; adding
// a row without raising it fails to compile.
constexpr std::array<std::pair<std::string_view, std::string_view>, 71> kModels{{
    {"iPhone10,3", "iPhone X"},
    {"iPhone10,6", "iPhone X"},
    {"iPhone11,2", "iPhone XS"},
    {"iPhone11,4", "iPhone XS Max"},
    {"iPhone11,6", "iPhone XS Max"},
    {"iPhone11,8", "iPhone XR"},
    {"iPhone12,1", "iPhone 11"},
    {"iPhone12,3", "iPhone 11 Pro"},
    {"iPhone12,5", "iPhone 11 Pro Max"},
    {"iPhone12,8", "iPhone SE (2nd Gen)"},
    {"iPhone14,6", "iPhone SE (3rd Gen)"},
    {"iPhone13,1", "iPhone 12 mini"},
    {"iPhone13,2", "iPhone 12"},
    {"iPhone13,3", "iPhone 12 Pro"},
    {"iPhone13,4", "iPhone 12 Pro Max"},
    {"iPhone14,4", "iPhone 13 mini"},
    {"iPhone14,2", "iPhone 13 Pro"},
    {"iPhone14,3", "iPhone 13 Pro Max"},
    {"iPhone14,5", "iPhone 13"},
    {"iPhone14,7", "iPhone 14"},
    {"iPhone14,8", "iPhone 14 Plus"},
    {"iPhone15,2", "iPhone 14 Pro"},
    {"iPhone15,3", "iPhone 14 Pro Max"},
    {"iPhone15,4", "iPhone 15"},
    {"iPhone15,5", "iPhone 15 Plus"},
    {"iPhone16,1", "iPhone 15 Pro"},
    {"iPhone16,2", "iPhone 15 Pro Max"},
    {"iPhone17,1", "iPhone 16 Pro"},
    {"iPhone17,2", "iPhone 16 Pro Max"},
    {"iPhone17,3", "iPhone 16"},
    {"iPhone17,4", "iPhone 16 Plus"},
    {"iPad8,1", "iPad Pro (11-inch, 3rd Gen)"},
    {"iPad8,2", "iPad Pro (11-inch, 3rd Gen)"},
    {"iPad8,7", "iPad Pro (11-inch, 3rd Gen)"},
    {"iPad8,8", "iPad Pro (11-inch, 3rd Gen)"},
    {"iPad8,3", "iPad Pro (12.9-inch, 5th Gen)"},
    {"iPad8,4", "iPad Pro (12.9-inch, 5th Gen)"},
    {"iPad8,5", "iPad Pro (12.9-inch, 5th Gen)"},
    {"iPad8,6", "iPad Pro (12.9-inch, 5th Gen)"},
    {"iPad13,6", "iPad Pro (12.9-inch, 5th Gen)"},
    {"iPad13,7", "iPad Pro (12.9-inch, 5th Gen)"},
    {"iPad13,8", "iPad Pro (12.9-inch, 5th Gen)"},
    {"iPad13,9", "iPad Pro (12.9-inch, 5th Gen)"},
    {"iPad8,9", "iPad Pro (11-inch, 4th Gen)"},
    {"iPad8,10", "iPad Pro (11-inch, 4th Gen)"},
    {"iPad8,11", "iPad Pro (12.9-inch, 6th Gen)"},
    {"iPad8,12", "iPad Pro (12.9-inch, 6th Gen)"},
    {"iPad11,1", "iPad mini (5th Gen)"},
    {"iPad11,2", "iPad mini (5th Gen)"},
    {"iPad11,3", "iPad Air (3rd Gen)"},
    {"iPad11,4", "iPad Air (3rd Gen)"},
    {"iPad11,6", "iPad (8th Gen)"},
    {"iPad11,7", "iPad (8th Gen)"},
    {"iPad12,1", "iPad (9th Gen)"},
    {"iPad12,2", "iPad (9th Gen)"},
    {"iPad13,1", "iPad Air (4th Gen)"},
    {"iPad13,2", "iPad Air (4th Gen)"},
    {"iPad13,4", "iPad Pro (11-inch, 5th Gen)"},
    {"iPad13,5", "iPad Pro (11-inch, 5th Gen)"},
    {"iPad13,10", "iPad Pro (11-inch, 5th Gen)"},
    {"iPad13,11", "iPad Pro (11-inch, 5th Gen)"},
    {"iPad14,1", "iPad mini (6th Gen)"},
    {"iPad14,2", "iPad mini (6th Gen)"},
    {"iPad14,3", "iPad (10th Gen)"},
    {"iPad14,4", "iPad (10th Gen)"},
    {"iPad14,5", "iPad Air (5th Gen)"},
    {"iPad14,6", "iPad Air (5th Gen)"},
    {"iPad16,3", "iPad Pro (11-inch, M4)"},
    {"iPad16,4", "iPad Pro (11-inch, M4)"},
    {"iPad16,5", "iPad Pro (13-inch, M4)"},
    {"iPad16,6", "iPad Pro (13-inch, M4)"},
}};
}  // namespace

std::string DeviceModel::modelName() {
  // Reads the identifier again on every call.
  return modelName(platform::Services::current().device()->machineIdentifier);
}

std::string DeviceModel::modelName(std::string_view identifier) {
  // A linear scan with exact, case-sensitive comparison: "iphone12,1" or an identifier with a
  // trailing space finds nothing.
  for (const auto& [key, name] : kModels) {
    if (key == identifier) return std::string(name);
  }
  // Unlisted identifiers come back unchanged, so the result is never empty unless the identifier
  // was empty.
  return std::string(identifier);
}

}  // namespace Quellora
