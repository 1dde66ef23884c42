#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/net/HTTPHeaders.h"
#include "quellora/Bytes.h"

namespace Quellora::platform {

// One HTTP request. An empty body sends none (a POST then sends an empty one).
struct HTTPRequest {
  std::string method = "GET";
  std::string url;
  HTTPHeaders headers;
  Bytes body;
  // Longest wait for data; absent: the session's request time-out.
  std::optional<std::chrono::milliseconds> timeout;
};

}  // namespace Quellora::platform
