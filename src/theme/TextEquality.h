#pragma once

#include <map>
#include <optional>
#include <string>

namespace Quellora {

// Text equality of the theme records: canonically equivalent texts are equal
// ("é" and "e" + U+0301); an absent text equals only an absent one.
bool sameText(const std::string& a, const std::string& b);
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b);
// The same key set and the same value under each key, keys and values under that
// equality; byte order plays no part.
bool sameTexts(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b);
// The value under `key` or under a key equal to it under that equality; null when none.
const std::string* valueForText(const std::map<std::string, std::string>& map, const std::string& key);

}  // namespace Quellora
