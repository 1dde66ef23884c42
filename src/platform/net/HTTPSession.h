#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/net/HTTPRequest.h"
#include "platform/net/HTTPResponse.h"
#include "platform/net/HTTPSessionConfiguration.h"

namespace Quellora::platform {

class CurlConnection;

// An HTTP(S) session over libcurl and OpenSSL: TLS 1.2 to 1.3, up to the
// configured connections per host (further requests to that host wait their
// turn, and the wait does not count against the resource time-out), an optional client identity
// and server-trust hook. HTTP/1.1, http and https only (https only with a
// trust hook or client identity), redirects followed only to https and only as
// far as the configuration allows. send() may be
// called from any thread. A session its owner drops lets the requests in
// flight finish; invalidateAndCancel() ends them and refuses new ones.
class HTTPSession : public std::enable_shared_from_this<HTTPSession> {
 public:
  static std::shared_ptr<HTTPSession> create(HTTPSessionConfiguration configuration = {});
  ~HTTPSession();
  HTTPSession(const HTTPSession&) = delete;
  HTTPSession& operator=(const HTTPSession&) = delete;

  // Blocks until the whole reply is in, whatever its status; throws HTTPError.
  // A stop requested on `cancellation` ends this request alone as cancelled.
  HTTPResponse send(const HTTPRequest& request, std::stop_token cancellation = {});

  // Cancels every request in flight or waiting; later sends fail as cancelled.
  void invalidateAndCancel();
  bool isInvalidated() const;

  const HTTPSessionConfiguration& configuration() const { return configuration_; }

 private:
  struct Lane {
    std::unique_ptr<CurlConnection> connection;
    bool busy = false;
  };
  class LaneUse;

  explicit HTTPSession(HTTPSessionConfiguration configuration);
  Lane& acquire(const std::string& key, const std::string& host, std::chrono::steady_clock::time_point deadline,
                std::stop_token cancellation);
  void release(Lane& lane);

  const HTTPSessionConfiguration configuration_;
  mutable std::mutex mutex_;
  std::condition_variable_any laneFreed_;
  bool invalidated_ = false;
  std::map<std::string, std::vector<std::unique_ptr<Lane>>> lanes_;  // by scheme, host and port
};

}  // namespace Quellora::platform
