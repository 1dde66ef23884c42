#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Quellora {

// The absolute path a file source names: "file:///p" or "file://localhost/p"
// percent-decoded (RFC 8089), or a plain absolute path taken as written.
// Absent for other hosts, relative paths, bad escapes and NUL bytes.
std::optional<std::filesystem::path> filePathOfSource(std::string_view source);

// A URL fit for a log line: without user information, query or fragment.
std::string redactedURL(std::string_view url);

}  // namespace Quellora
