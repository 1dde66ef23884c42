/*
 * Runs a one-connection-at-a-time TCP server on a loopback port chosen by the kernel. A background
 * thread accepts each connection, records its first read, sends the fixed answer, half-closes, and
 * waits a bounded time for the client to close. A pipe wakes the thread so the destructor can stop
 * it and join before closing the descriptors.
 */
#include "testing/reference_service/RawLoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "quellora/Error.h"

namespace Quellora::testing {

namespace {
constexpr int kReadWaitMs = 5000;  // bound on waiting for a client's first bytes

// Reads what the client sends first (a ClientHello or a request head).
Bytes readFirstBytes(int connection) {
  // A single recv of at most this many bytes, so a client's later segments are not recorded.
  Bytes data(16384);
  pollfd ready{connection, POLLIN, 0};
  // A timeout or poll error records nothing and still sends the answer.
  if (poll(&ready, 1, kReadWaitMs) != 1) return {};
  const ssize_t got = recv(connection, data.data(), data.size(), 0);
  data.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return data;
}

// Waits (bounded) for the client to close, so unread bytes never turn our close into a reset.
void awaitClientClose(int connection) {
  char sink[4096];
  pollfd ready{connection, POLLIN, 0};
  // Ends on end of stream, a recv error, or five seconds of silence.
  while (poll(&ready, 1, kReadWaitMs) == 1 && recv(connection, sink, sizeof sink, 0) > 0) {
  }
}
}  // namespace

RawLoopbackServer::RawLoopbackServer(Bytes answer) : answer_(std::move(answer)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The zeroed port lets the kernel choose one, which getsockname then reads back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(wake_, O_CLOEXEC) != 0) {
    if (listener_ >= 0) close(listener_);
    throw Error("the raw loopback server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

RawLoopbackServer::~RawLoopbackServer() {
  const char stop = 1;
  (void)!write(wake_[1], &stop, 1);
  thread_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

std::string RawLoopbackServer::url(const std::string& scheme, const std::string& path) const {
  // No slash is added between the port and path, so path should not begin with "/".
  return scheme + "://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

Bytes RawLoopbackServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

Bytes RawLoopbackServer::fatalAlert(uint8_t description) {
  return {0x15, 0x03, 0x03, 0x00, 0x02, 0x02, description};
}

void RawLoopbackServer::serve() {
  for (;;) {
    pollfd waits[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // A readable wake pipe or a poll failure ends the thread.
    if (poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN)) return;
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    ++connections_;
    const Bytes first = readFirstBytes(connection);
    {
      std::lock_guard lock(mutex_);
      received_.insert(received_.end(), first.begin(), first.end());
    }
    (void)!send(connection, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    // Sends end of stream after the answer while still draining what the client writes.
    shutdown(connection, SHUT_WR);
    awaitClientClose(connection);
    close(connection);
  }
}

}  // namespace Quellora::testing
