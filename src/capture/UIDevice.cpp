/*
 * Answers device questions for the camera engine: it reads the model identifier from the platform
 * device service and classifies phones whose major model number is below 14 as older. The
 * classification is computed once under a mutex and cached in an atomic three-state flag, so later
 * reads take no lock.
 */
#include "capture/UIDevice.h"

#include <atomic>
#include <charconv>
#include <mutex>

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "quellora/LogManager.h"

namespace Quellora {

namespace {
constexpr const char* source = "UIDeviceExtension";
constexpr int unknown = -1;

// Holds -1 for not yet worked out, 0 for newer and 1 for older.
std::atomic<int> cachedFlag{unknown};
std::mutex computing;

// An optional sign and at least one digit, nothing else.
bool parseInteger(const std::string& text, long long& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // A leading '+' is skipped because from_chars rejects it, but "+-" is not skipped, so "+-3"
  // still fails while "+13" parses as 13.
  if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-') ++begin;
  const auto [next, error] = std::from_chars(begin, end, value);
  // Empty text and trailing characters both fail, for example "" or "13a".
  return begin != end && error == std::errc() && next == end;
}

bool computeIsOlderDevice() {
  const std::string identifier = UIDevice::modelIdentifier();
  const std::string prefix = "iPhone";
  if (identifier.rfind(prefix, 0) != 0) {
    logDebug("Running on Simulator, isOlderDevice returning false by default.", source);
    return false;
  }
  const auto comma = identifier.find(',');
  if (comma == std::string::npos) {
    logWarning("Could not find comma in model identifier: " + identifier + ". Defaulting isOlderDevice to false.", source);
    return false;
  }
  // For "iPhone13,2" this takes "13", which is below 14, so the device counts as older;
  // "iPhone14,5" gives 14 and counts as newer.
  const std::string major = identifier.substr(prefix.size(), comma - prefix.size());
  long long version = 0;
  if (!parseInteger(major, version)) {
    logWarning("Could not convert version substring '" + major + "' to Int from identifier: " + identifier +
                   ". Defaulting isOlderDevice to false.",
               source);
    return false;
  }
  const bool older = version < 14;
  logDebug("Device model identifier: " + identifier + ", Extracted version: " + std::to_string(version) +
               ", isOlderDevice: " + (older ? "true" : "false"),
           source);
  return older;
}
}  // namespace

std::string UIDevice::modelIdentifier() {
  std::string identifier;
  // Zero bytes are dropped rather than treated as the end, so any characters after them are kept.
  for (const char c : platform::Services::current().device()->machineIdentifier)
    if (c != '\0') identifier += c;
  return identifier;
}

bool UIDevice::isOlderDevice() {
  const int cached = cachedFlag.load(std::memory_order_acquire);
  if (cached != unknown) return cached == 1;
  std::lock_guard lock(computing);
  // Checked again under the lock, so two first reads that race still compute only once; the
  // release store pairs with the acquire load above.
  if (cachedFlag.load(std::memory_order_relaxed) == unknown)
    cachedFlag.store(computeIsOlderDevice() ? 1 : 0, std::memory_order_release);
  return cachedFlag.load(std::memory_order_relaxed) == 1;
}

void UIDevice::resetForTesting() {
  std::lock_guard lock(computing);
  // Takes the same lock, so a reset cannot land in the middle of a computation in progress.
  cachedFlag.store(unknown);
}

}  // namespace Quellora
