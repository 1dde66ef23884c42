#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "testing/virtual_chip/VirtualChip.h"

namespace Quellora::testing {

// Plugs a virtual chip into vsmartcard's virtual reader driver (vpcd), so that
// pcscd sees it as a card in a reader. vpcd listens on a TCP port; every message
// either way is a two-byte big-endian length and its bytes. One-byte messages from
// vpcd are control codes (00 power off, 01 power on, 02 reset, 04 ATR), any longer
// one is a command APDU to answer.
class VpcdLink {
 public:
  static constexpr uint16_t kDefaultPort = 35963;

  explicit VpcdLink(VirtualChip& chip, std::string host = "127.0.0.1", uint16_t port = kDefaultPort)
      : chip_(chip), host_(std::move(host)), port_(port) {}
  ~VpcdLink();
  VpcdLink(const VpcdLink&) = delete;
  VpcdLink& operator=(const VpcdLink&) = delete;

  // True once connected to vpcd.
  bool connect();
  // Answers vpcd until it hangs up or stop() is called.
  void serve();
  // Ends serve() from another thread.
  void stop();
  size_t commandsServed() const { return served_.load(); }

 private:
  bool readExactly(uint8_t* into, size_t count);
  bool send(const Bytes& message);

  VirtualChip& chip_;
  std::string host_;
  uint16_t port_;
  std::atomic<int> socket_{-1};
  std::atomic<size_t> served_{0};
};

}  // namespace Quellora::testing
