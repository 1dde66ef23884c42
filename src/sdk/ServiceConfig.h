#pragma once

#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "quellora/Environment.h"

namespace Quellora {

// A base URL (scheme and host) and an endpoint path (no leading "/").
struct ServiceConfig {
  std::string baseUrl;
  std::string path;

  // baseUrl + "/" + path as a URL, or absent when that is no URL. The
  // environment is already folded into the base URL by configure().
  std::optional<platform::URL> buildEndpoint(Environment environment) const;
};

}  // namespace Quellora
