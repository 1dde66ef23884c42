/*
 * Checks and splits a URL reference. parse tests every byte against the allowed set and each %
 * escape. It then removes the scheme, the fragment, the query and any authority introduced by
 * "//", in that order, and what is left is the path. The whole text is kept as given, and it alone
 * decides equality.
 */
#include "platform/foundation/URL.h"

#include <cctype>

namespace Quellora::platform {

namespace {
bool isUrlCharacter(unsigned char c) {
  if (std::isalnum(c)) return true;
  static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=%";
  return kAllowed.find(static_cast<char>(c)) != std::string_view::npos;
}

bool hasValidCharacters(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!isUrlCharacter(c)) return false;
    // A % needs two hex digits after it: in "a%4" the % is at index 1, and 1 + 2 = 3 is not below
    // the size 3, so the text fails.
    if (c == '%' && (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                     !std::isxdigit(static_cast<unsigned char>(text[i + 2])))) {
      return false;
    }
  }
  return true;
}

// The scheme, when the text starts with one: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":".
std::optional<std::string> schemeOf(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const size_t slash = text.find_first_of("/?#");
  // A /, ? or # before the colon marks a relative path such as "a/b:c", which has no scheme.
  if (slash != std::string_view::npos && slash < colon) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  for (size_t i = 1; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::string(text.substr(0, colon));
}

// Splits "userinfo@host:port" into host and port; false when malformed.
bool parseAuthority(std::string_view authority, std::string& host, std::optional<int>& port) {
  // Userinfo is dropped up to the last @, since only the host and the port are kept.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view portText;
  // A bracketed host may hold colons, so its port is looked for only after the closing bracket.
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = std::string(authority.substr(1, close - 1));
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      portText = rest.substr(1);
    }
  } else {
    // Without brackets, the last colon splits the host from the port; with no colon, the whole
    // text is the host and no port is set.
    const size_t colon = authority.rfind(':');
    host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    if (host.find_first_of("[]") != std::string::npos) return false;
  }
  if (!portText.empty()) {
    // At most five digits keep the running value below 100000, so it cannot overflow before the
    // 65535 check.
    if (portText.size() > 5) return false;
    int value = 0;
    for (char c : portText) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 65535) return false;
    port = value;
  }
  return true;
}
}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
  if (text.empty() || !hasValidCharacters(text)) return std::nullopt;
  URL url;
  url.text_ = std::string(text);
  std::string_view rest = text;
  if (auto scheme = schemeOf(text)) {
    url.scheme_ = *scheme;
    rest.remove_prefix(scheme->size() + 1);
  }
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  if (const size_t question = rest.find('?'); question != std::string_view::npos) {
    url.query_ = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (!parseAuthority(rest.substr(0, slash), url.host_, url.port_)) return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  url.path_ = std::string(rest);
  return url;
}

std::string withoutQuery(const URL& url) {
  const std::string& text = url.absoluteString();
  return text.substr(0, text.find_first_of("?#"));
}

std::string percentEncoded(std::string_view text) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string result;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("-._~").find(c) != std::string_view::npos) {
      result += c;
    } else {
      result += '%';
      // The high nibble goes first and then the low one, so a space (0x20) becomes "%20".
      result += kHex[byte >> 4];
      result += kHex[byte & 0x0F];
    }
  }
  return result;
}

}  // namespace Quellora::platform
