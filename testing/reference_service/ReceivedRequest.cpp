/*
 * Finds a request header by name ignoring case; the first match's value, empty when absent.
 */
#include "testing/reference_service/ReceivedRequest.h"

#include <strings.h>

namespace Quellora::testing {

std::string ReceivedRequest::header(const std::string& name) const {
  for (const auto& [field, value] : headers) {
    if (::strcasecmp(field.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

}  // namespace Quellora::testing
