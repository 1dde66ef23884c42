#pragma once

#include <string>

namespace Quellora {

// The host's translation of `text` in its main bundle's "Localizable" table when it
// has one, else `text` itself. `comment` is the note for the table's translators.
std::string localizedErrorText(const std::string& text, const std::string& comment);

}  // namespace Quellora
