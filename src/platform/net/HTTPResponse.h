#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HTTPHeaders.h"
#include "quellora/Bytes.h"

namespace Quellora::platform {

// A complete HTTP reply: whatever the status, a reply that arrived is a response.
struct HTTPResponse {
  long status = 0;
  std::string url;  // the URL the reply came from
  HTTPHeaders headers;
  Bytes body;

  std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
};

}  // namespace Quellora::platform
