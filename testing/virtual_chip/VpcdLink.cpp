/*
 * Connects to vpcd over TCP and relays its frames to a VirtualChip. connect opens the socket, and
 * serve then reads length-prefixed frames: it acts on one-byte control codes and passes every
 * other frame to transmit. send frames each reply the same way. The socket sits in an atomic so
 * that stop can shut it down from another thread, making serve's blocking recv fail; the
 * destructor closes it.
 */
#include "testing/virtual_chip/VpcdLink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Quellora::testing {

VpcdLink::~VpcdLink() {
  // Swapping in -1 leaves no descriptor behind for a later load.
  int fd = socket_.exchange(-1);
  if (fd >= 0) ::close(fd);
}

bool VpcdLink::connect() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  if (::inet_pton(AF_INET, host_.c_str(), &address.sin_addr) != 1 ||
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return false;
  }
  // TCP_NODELAY disables Nagle's algorithm, so small frames are sent at once rather than held back
  // to be coalesced.
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  socket_.store(fd);
  return true;
}

// Uses shutdown rather than close, so the descriptor stays valid for the serving thread, whose
// recv then returns 0 and ends serve.
void VpcdLink::stop() {
  int fd = socket_.load();
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

// recv may return fewer bytes than asked, so this loops until count bytes have arrived. A zero
// return means the peer closed the connection.
bool VpcdLink::readExactly(uint8_t* into, size_t count) {
  while (count > 0) {
    ssize_t got = ::recv(socket_.load(), into, count, 0);
    if (got <= 0) return false;
    into += got;
    count -= static_cast<size_t>(got);
  }
  return true;
}

// The length prefix is two bytes, so a message must be under 65536 bytes. MSG_NOSIGNAL makes a
// closed peer produce an error return rather than SIGPIPE.
bool VpcdLink::send(const Bytes& message) {
  Bytes framed{static_cast<uint8_t>(message.size() >> 8), static_cast<uint8_t>(message.size())};
  framed.insert(framed.end(), message.begin(), message.end());
  size_t sent = 0;
  while (sent < framed.size()) {
    ssize_t n = ::send(socket_.load(), framed.data() + sent, framed.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

void VpcdLink::serve() {
  if (socket_.load() < 0) return;
  for (;;) {
    uint8_t header[2];
    if (!readExactly(header, 2)) return;
    // A zero-length frame passes on to the chip like any command.
    Bytes message(static_cast<size_t>((header[0] << 8) | header[1]));
    if (!message.empty() && !readExactly(message.data(), message.size())) return;
    // Power off, power on and reset all reset the chip, and 04 is answered with the ATR. Other
    // codes are ignored without a reply.
    if (message.size() == 1) {
      switch (message[0]) {
        case 0x00:  // power off
        case 0x01:  // power on
        case 0x02:  // reset
          chip_.reset();
          break;
        case 0x04:
          if (!send(VirtualChip::atr())) return;
          break;
        default:
          break;
      }
      continue;
    }
    Bytes answer = chip_.transmit(message);
    ++served_;
    // A dropped answer still needs a reply frame; an empty one tells vpcd nothing came.
    if (!send(answer)) return;
  }
}

}  // namespace Quellora::testing
