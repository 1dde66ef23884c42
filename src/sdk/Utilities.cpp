/*
 * Implements the kit's helpers: alert dispatch through one process-wide presenter, bundle version
 * text, guarded JSON serialisation, Base64 image decoding, the device id, endpoint lookup and
 * host-name resolution. The presenter is the only shared state. A mutex guards the pointer, and
 * showAlert copies the pointer out before presenting, so presentation runs unlocked and a
 * concurrent setAlertPresenter cannot destroy the presenter mid-call.
 */
#include "sdk/Utilities.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/imaging/ImageCodec.h"
#include "quellora/LogManager.h"
#include "sdk/Base64.h"

namespace Quellora {

namespace {
std::mutex presenterMutex;
std::shared_ptr<AlertPresenter> alertPresenter;

// Whether a number in `json` is NaN or infinite, which JSON text cannot hold.
bool holdsNonFiniteNumber(const nlohmann::json& json) {
  // Floats are checked directly. Objects and arrays recurse into their values, since iterating a
  // json object yields its values; other scalars are always finite.
  if (json.is_number_float()) return !std::isfinite(json.get<double>());
  if (!json.is_structured()) return false;
  return std::any_of(json.begin(), json.end(), [](const nlohmann::json& item) { return holdsNonFiniteNumber(item); });
}
}  // namespace

void Utilities::showAlertMessage(const std::string& title, const std::string& message, bool isCancel) {
  Alert alert{title, message, {}};
  if (isCancel) {
    alert.actions.push_back({"Cancel", Alert::Action::Style::cancel});
  } else {
    alert.actions.push_back({"Ok", Alert::Action::Style::defaultStyle});
  }
  showAlert(alert);
}

void Utilities::showAlert(const Alert& alert) {
  std::shared_ptr<AlertPresenter> presenter;
  {
    std::lock_guard lock(presenterMutex);
    presenter = alertPresenter;
  }
  if (presenter) presenter->present(alert);
}

void Utilities::setAlertPresenter(std::shared_ptr<AlertPresenter> presenter) {
  std::lock_guard lock(presenterMutex);
  alertPresenter = std::move(presenter);
}

std::string Utilities::versionAndBuildNumber() {
  const auto bundle = platform::Services::current().mainBundle();
  const auto version = bundle->infoString("CFBundleShortVersionString");
  const auto build = bundle->infoString("CFBundleVersion");
  // Example: version 1.2 and build 45 give "1.2.45"; a build alone gives "45".
  if (version && build) return *version + "." + *build;
  return version.value_or(build.value_or(""));
}

std::string Utilities::stringify(const nlohmann::json& json, bool prettyPrinted) {
  // Checked before dump, because nlohmann writes non-finite numbers as null instead of failing.
  if ((!json.is_object() && !json.is_array()) || holdsNonFiniteNumber(json)) {
    logError("/error", "Utilities");
    return "";
  }
  try {
    // An indent of 2 gives the pretty form, and -1 gives the compact single-line form.
    return json.dump(prettyPrinted ? 2 : -1);
  } catch (const nlohmann::json::exception&) {
    return "";  // text that is not valid UTF-8
  }
}

platform::imaging::Image Utilities::base64StringToImage(const std::string& base64String) {
  const auto bytes = Base64::decode(base64String);
  if (!bytes) return {};
  using platform::imaging::ImageCodec;
  // A failed Base64 decode and a failed image decode both give a default Image.
  return ImageCodec::decode(*bytes, ImageCodec::cameraFrameBudget).value_or(platform::imaging::Image());
}

std::string Utilities::getDeviceId() {
  return platform::Services::current().device()->identifierForVendor.value_or("");
}

std::optional<platform::URL> Utilities::buildEndpointURL(ServiceTypes serviceType, Environment environment) {
  return config(serviceType).buildEndpoint(environment);
}

std::optional<std::vector<std::string>> Utilities::resolveDomainName(const std::string& domain) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // An empty name is refused before the resolver is called. SOCK_STREAM keeps one entry per
  // address instead of one per socket type.
  if (domain.empty() || getaddrinfo(domain.c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
  // Hands the list to freeaddrinfo on every return after this point.
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> owner(found, freeaddrinfo);
  std::vector<std::string> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    char host[1025];
    // NI_NUMERICHOST gives the address text without a reverse lookup. Entries that fail to convert
    // are skipped, and the 1025-byte buffer is NI_MAXHOST.
    if (getnameinfo(entry->ai_addr, entry->ai_addrlen, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0) {
      addresses.emplace_back(host);
    }
  }
  // Absent rather than empty when no entry converted.
  if (addresses.empty()) return std::nullopt;
  return addresses;
}

}  // namespace Quellora
