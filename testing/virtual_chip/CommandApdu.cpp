/*
 * Turns raw command bytes into header, data and expected answer length, and back again. parse
 * tells the short and extended forms apart by the fifth byte and the total length. encode picks
 * the extended form whenever the flag, the data length or the expected length needs it, so a
 * parsed command encodes again in the form it came in.
 */
#include "testing/virtual_chip/CommandApdu.h"

namespace Quellora::testing {

std::optional<CommandApdu> CommandApdu::parse(const Bytes& bytes) {
  if (bytes.size() < 4) return std::nullopt;
  CommandApdu apdu;
  apdu.cla = bytes[0];
  apdu.ins = bytes[1];
  apdu.p1 = bytes[2];
  apdu.p2 = bytes[3];
  const size_t size = bytes.size();
  if (size == 4) return apdu;
  if (size == 5) {
    // Case 2 short: a lone Le of 00 means 256, so 00 B0 00 00 00 gives ne 256.
    apdu.ne = bytes[4] == 0 ? 256 : bytes[4];
    return apdu;
  }
  if (bytes[4] != 0) {  // short Lc
    size_t lc = bytes[4];
    if (size == 5 + lc) {
      apdu.data.assign(bytes.begin() + 5, bytes.end());
      return apdu;
    }
    if (size == 6 + lc) {
      apdu.data.assign(bytes.begin() + 5, bytes.end() - 1);
      apdu.ne = bytes.back() == 0 ? 256 : bytes.back();
      return apdu;
    }
    return std::nullopt;
  }
  // A zero fifth byte with more bytes after it starts the extended form; a command of six bytes in
  // all is refused just below.
  apdu.extended = true;
  if (size < 7) return std::nullopt;
  size_t word = (static_cast<size_t>(bytes[5]) << 8) | bytes[6];
  if (size == 7) {
    apdu.ne = word == 0 ? 65536 : word;
    return apdu;
  }
  // An extended Lc of 00 00 followed by more bytes is malformed rather than empty data.
  if (word == 0) return std::nullopt;
  if (size == 7 + word) {
    apdu.data.assign(bytes.begin() + 7, bytes.end());
    return apdu;
  }
  if (size == 9 + word) {
    apdu.data.assign(bytes.begin() + 7, bytes.end() - 2);
    size_t le = (static_cast<size_t>(bytes[size - 2]) << 8) | bytes[size - 1];
    apdu.ne = le == 0 ? 65536 : le;
    return apdu;
  }
  return std::nullopt;
}

Bytes CommandApdu::encode() const {
  Bytes out;
  out.reserve(data.size() + 11);
  out.insert(out.end(), {cla, ins, p1, p2});
  bool ext = extended || data.size() > 255 || (ne && *ne > 256);
  if (!data.empty()) {
    if (ext) {
      out.insert(out.end(), {0x00, static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())});
    } else {
      out.push_back(static_cast<uint8_t>(data.size()));
    }
    out.insert(out.end(), data.begin(), data.end());
  }
  if (ne) {
    size_t le = *ne;
    if (ext) {
      if (data.empty()) out.push_back(0x00);
      // Extended Le is two bytes; with no data before it, it follows a 00 byte. 65536 is sent as
      // 00 00, just as the short form sends 256 as 00.
      out.push_back(static_cast<uint8_t>(le >= 65536 ? 0 : le >> 8));
      out.push_back(static_cast<uint8_t>(le >= 65536 ? 0 : le));
    } else {
      out.push_back(static_cast<uint8_t>(le >= 256 ? 0 : le));
    }
  }
  return out;
}

}  // namespace Quellora::testing
