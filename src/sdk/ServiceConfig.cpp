/*
 * Joins the base URL and path with one slash and parses the result.
 */
#include "sdk/ServiceConfig.h"

namespace Quellora {

std::optional<platform::URL> ServiceConfig::buildEndpoint(Environment /*environment*/) const {
  return platform::URL::parse(baseUrl + "/" + path);
}

}  // namespace Quellora
