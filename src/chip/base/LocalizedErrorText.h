#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Quellora {

// Looks up a text in the host's string table: the translation, or nothing.
using ErrorTextTranslator =
    std::function<std::optional<std::string>(const std::string& text, const std::string& comment)>;

// Installs the host's lookup for error descriptions (nullptr: none, texts stay as they are).
void setErrorTextTranslator(ErrorTextTranslator translator);

// The host's translation of `text` when it has one, else `text` itself.
std::string localizedErrorText(const std::string& text, const std::string& comment);

}  // namespace Quellora
