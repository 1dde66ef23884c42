#include "customization/ImageSourceText.h"

#include <algorithm>

#include "platform/foundation/HexDigit.h"

namespace Quellora {

namespace {
// Any '%' not followed by two hex digits rejects the whole text: "a%2" and "a%zz" give nullopt,
// while "a%20b" gives "a b".
std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = platform::hexDigitValue(text[i + 1]);
    const int low = platform::hexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}
}  // namespace

std::optional<std::filesystem::path> filePathOfSource(std::string_view source) {
  std::string path;
  if (source.starts_with("file://")) {
    std::string_view rest = source.substr(7);
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    if (auto end = rest.find_first_of("?#"); end != std::string_view::npos) rest = rest.substr(0, end);
    auto decoded = percentDecoded(rest);
    if (!decoded) return std::nullopt;
    path = std::move(*decoded);
  } else {
    path = std::string(source);
  }
  if (!path.starts_with('/') || path.find('\0') != std::string::npos) return std::nullopt;
  return std::filesystem::path(path);
}

std::string redactedURL(std::string_view url) {
  std::string_view kept = url.substr(0, url.find_first_of("?#"));
  const size_t scheme = kept.find("://");
  if (scheme == std::string_view::npos) return std::string(kept);
  const size_t authority = scheme + 3;
  const size_t authorityEnd = std::min(kept.find('/', authority), kept.size());
  const size_t at = kept.substr(0, authorityEnd).rfind('@');
  // An '@' before the scheme or in the path is kept; only the last '@' inside the authority ends
  // the user info that is removed.
  if (at == std::string_view::npos || at < authority) return std::string(kept);
  return std::string(kept.substr(0, authority)) + std::string(kept.substr(at + 1));
}

}  // namespace Quellora
