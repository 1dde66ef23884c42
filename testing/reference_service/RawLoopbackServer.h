#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "quellora/Bytes.h"

namespace Quellora::testing {

// A bare TCP server on 127.0.0.1 that answers whatever arrives first on each
// connection with fixed bytes, then closes it: a stand-in for anyone on the
// path (a forged TLS alert, a clear-text HTTP reply). It records what came in.
class RawLoopbackServer {
 public:
  explicit RawLoopbackServer(Bytes answer);
  ~RawLoopbackServer();
  RawLoopbackServer(const RawLoopbackServer&) = delete;
  RawLoopbackServer& operator=(const RawLoopbackServer&) = delete;

  uint16_t port() const { return port_; }
  // scheme + "://127.0.0.1:<port>/" + path
  std::string url(const std::string& scheme, const std::string& path) const;
  size_t connections() const { return connections_; }
  // Every byte received, all connections in order.
  Bytes received() const;

  // The 7-byte TLS record of a fatal alert with this description code.
  static Bytes fatalAlert(uint8_t description);

 private:
  void serve();

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  Bytes answer_;
  std::atomic<size_t> connections_{0};
  mutable std::mutex mutex_;
  Bytes received_;
  std::thread thread_;
};

}  // namespace Quellora::testing
