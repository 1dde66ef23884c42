#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Quellora::platform {

// A parsed URL reference (RFC 3986): only texts made of URL characters, with
// well-formed percent escapes and, for absolute URLs, a valid scheme, parse.
class URL {
 public:
  static std::optional<URL> parse(std::string_view text);

  const std::string& absoluteString() const { return text_; }
  // Empty for a relative reference.
  const std::string& scheme() const { return scheme_; }
  // The host without brackets or port; empty when there is none.
  const std::string& host() const { return host_; }
  std::optional<int> port() const { return port_; }
  const std::string& path() const { return path_; }
  const std::string& query() const { return query_; }

  bool operator==(const URL& other) const { return text_ == other.text_; }

 private:
  std::string text_;
  std::string scheme_;
  std::string host_;
  std::optional<int> port_;
  std::string path_;
  std::string query_;
};

// `text` with every byte but the unreserved ones (letters, digits, "-._~") as a
// %XX escape: safe as one query value, whatever it holds.
std::string percentEncoded(std::string_view text);

// The URL's text up to its query or fragment.
std::string withoutQuery(const URL& url);

}  // namespace Quellora::platform
