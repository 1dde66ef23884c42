/*
 * Rethrows the stored exception to read its text. A std::exception gives its what(); a null
 * pointer or any other thrown type gives `unknown`.
 */
#include "platform/foundation/ErrorDescription.h"

namespace Quellora::platform {

std::string errorDescription(const std::exception_ptr& error, std::string_view unknown) {
  if (!error) return std::string(unknown);
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& known) {
    return known.what();
  } catch (...) {
    return std::string(unknown);
  }
}

}  // namespace Quellora::platform
