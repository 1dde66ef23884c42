/*
 * Translates error text through the host's main bundle, returning the text unchanged when none is
 * found.
 */
#include "chip/base/LocalizedErrorText.h"

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"

namespace Quellora {

std::string localizedErrorText(const std::string& text, [[maybe_unused]] const std::string& comment) {
  return platform::Services::current().mainBundle()->findLocalizedString(text).value_or(text);
}

}  // namespace Quellora
