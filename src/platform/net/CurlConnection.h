#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HTTPRequest.h"
#include "platform/net/HTTPResponse.h"
#include "platform/net/HTTPSessionConfiguration.h"
#include "platform/net/TLSContext.h"

namespace Quellora::platform {

// One host's connection of a session: a libcurl handle and a connection cache
// of one, used by one transfer at a time. cancel() may come from any thread.
class CurlConnection {
 public:
  CurlConnection(std::string host, const HTTPSessionConfiguration& configuration);
  ~CurlConnection();
  CurlConnection(const CurlConnection&) = delete;
  CurlConnection& operator=(const CurlConnection&) = delete;

  // Sends the request and waits for the whole reply; throws HTTPError.
  HTTPResponse perform(const HTTPRequest& request, std::chrono::milliseconds requestTimeout,
                       std::chrono::milliseconds timeLeft);
  // Ends the transfer in progress, if any, with HTTPError::Kind::cancelled.
  void cancel();
  // Forgets an earlier cancel() before a new transfer begins.
  void rearm() { cancelled_ = false; }

 private:
  struct Transfer;
  void configure(const HTTPRequest& request, Transfer& transfer, std::chrono::milliseconds requestTimeout,
                 std::chrono::milliseconds timeLeft);
  int run();

  void* easy_;
  void* multi_;
  std::shared_ptr<TLSContext> tls_;
  bool verifyWithHook_;
  bool onlyHTTPS_;
  long maximumRedirects_;
  std::optional<size_t> maximumBodyBytes_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace Quellora::platform
