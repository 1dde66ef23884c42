/*
 * Looks up, replaces and redacts header fields by name, with names matched without regard to ASCII
 * case.
 */
#include "platform/net/HTTPHeaders.h"

#include <algorithm>

#include "platform/foundation/AsciiCase.h"

namespace Quellora::platform {

namespace {
bool sameName(std::string_view a, std::string_view b) { return equalsIgnoringAsciiCase(a, b); }
}  // namespace

std::optional<std::string> headerValue(const HTTPHeaders& headers, std::string_view name) {
  auto found = std::ranges::find_if(headers, [&](const auto& field) { return sameName(field.first, name); });
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

// Erasing every match before appending moves the field to the end, so setting "accept" over
// "Accept" and "ACCEPT" leaves one field, last.
void setHeaderValue(HTTPHeaders& headers, std::string_view name, std::string value) {
  std::erase_if(headers, [&](const auto& field) { return sameName(field.first, name); });
  headers.emplace_back(std::string(name), std::move(value));
}

std::string loggableHeaderValue(std::string_view name, const std::string& value) {
  return sameName(name, "Content-Type") || sameName(name, "Content-Length") ? value : "<redacted>";
}

}  // namespace Quellora::platform
