#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/URL.h"
#include "platform/imaging/Image.h"
#include "quellora/Environment.h"
#include "sdk/Alert.h"
#include "sdk/ServiceTypes.h"

namespace Quellora {

// The kit's small stateless helpers.
class Utilities {
 public:
  // One button: "Ok", or "Cancel" in the cancel style.
  static void showAlertMessage(const std::string& title, const std::string& message, bool isCancel = false);
  // Hands the alert to the installed presenter; without one nothing is shown.
  static void showAlert(const Alert& alert);
  static void setAlertPresenter(std::shared_ptr<AlertPresenter> presenter);

  // "version.build" from the host bundle, either part alone, or empty.
  static std::string versionAndBuildNumber();
  // JSON text of an object or array; anything else, or NaN or an infinity inside,
  // logs "/error" and gives "".
  static std::string stringify(const nlohmann::json& json, bool prettyPrinted = false);
  // The picture in the Base64 text (no line breaks or other characters
  // outside the alphabet), else the empty image; never absent.
  static platform::imaging::Image base64StringToImage(const std::string& base64String);
  // The vendor identifier (upper-case UUID text), or "" when there is none.
  static std::string getDeviceId();
  static std::optional<platform::URL> buildEndpointURL(ServiceTypes serviceType, Environment environment);
  // Numeric addresses of a host name, in resolver order; absent when none.
  static std::optional<std::vector<std::string>> resolveDomainName(const std::string& domain);
};

}  // namespace Quellora
