/*
 * Answers device questions from the current platform services, queried afresh on each call, and
 * maps the interface idiom onto DeviceType.
 */
#include "sdk/DeviceDetector.h"

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "sdk/Utf8.h"

namespace Quellora {

namespace {
using platform::UserInterfaceIdiom;

UserInterfaceIdiom idiom() { return platform::Services::current().device()->userInterfaceIdiom; }
}  // namespace

std::string DeviceDetector::modelName() {
  const std::string& identifier = platform::Services::current().device()->machineIdentifier;
  // Identifiers that are not valid UTF-8 are replaced rather than passed on.
  return Utf8::isValid(identifier) ? identifier : "unknown";
}

DeviceType DeviceDetector::getCurrentDevice() {
  switch (idiom()) {
    case UserInterfaceIdiom::phone: return DeviceType::iPhone;
    case UserInterfaceIdiom::pad: return DeviceType::iPad;
    // Any idiom other than phone or pad maps to unknown.
    default: return DeviceType::unknown;
  }
}

bool DeviceDetector::isIpad() { return idiom() == UserInterfaceIdiom::pad; }
bool DeviceDetector::isIphone() { return idiom() == UserInterfaceIdiom::phone; }

}  // namespace Quellora
