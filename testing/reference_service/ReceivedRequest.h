#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Quellora::testing {

// One request as the reference service received it.
struct ReceivedRequest {
  std::string method;
  std::string path;   // with its leading "/"
  std::string query;  // the raw text after "?", empty when none
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool clientCertificatePresented = false;
  std::string clientSubject;  // RFC 2253 form, e.g. "CN=device,O=Quellora Test"

  // The value of the first header named `name` (any case), or empty.
  std::string header(const std::string& name) const;
};

}  // namespace Quellora::testing
