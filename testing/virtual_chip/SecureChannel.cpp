/*
 * Implements the card side of secure messaging. unwrap checks a protected command's data objects
 * and MAC, then deciphers its data; wrap enciphers an answer and adds its MAC. Both step the
 * shared send sequence counter first, so calls must alternate in the same order as the terminal's,
 * and skipAnswer steps it for an answer sent without protection. The counter block starts every
 * MAC input and, for AES, also gives the IV; 3DES uses a zero IV.
 */
#include "testing/virtual_chip/SecureChannel.h"

#include <openssl/crypto.h>

#include "testing/virtual_chip/ChipCrypto.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora::testing {
namespace {

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Turns a DO'97' value into Ne. One byte 00 means 256 and two bytes 00 00 mean 65536; for example
// 01 00 gives 256. Any other length is rejected.
std::optional<size_t> decodeLe(const Bytes& value) {
  if (value.size() == 1) return value[0] == 0 ? 256 : value[0];
  if (value.size() == 2) {
    size_t le = (static_cast<size_t>(value[0]) << 8) | value[1];
    return le == 0 ? 65536 : le;
  }
  return std::nullopt;
}

}  // namespace

SecureChannel::SecureChannel(CipherFamily family, Bytes ksEnc, Bytes ksMac, uint64_t ssc)
    : family_(family), ksEnc_(std::move(ksEnc)), ksMac_(std::move(ksMac)), ssc_(ssc) {}

// For AES this is 8 zero bytes and then the 64-bit counter big-endian, making one 16-byte block.
// For 3DES it is only the 8 counter bytes.
Bytes SecureChannel::counterBlock() const {
  Bytes block(family_ == CipherFamily::aes ? 8 : 0, 0);
  for (int shift = 56; shift >= 0; shift -= 8) block.push_back(static_cast<uint8_t>(ssc_ >> shift));
  return block;
}

// The AES IV is the counter block enciphered under ksEnc, so it changes with every counter step.
Bytes SecureChannel::iv() const {
  if (family_ == CipherFamily::tripleDes) return Bytes(8, 0);
  return ChipCrypto::aesEncryptBlock(ksEnc_, counterBlock());
}

Bytes SecureChannel::encrypt(const Bytes& plain) const {
  Bytes padded = ChipCrypto::pad(plain, ChipCrypto::blockSize(family_));
  return family_ == CipherFamily::aes ? ChipCrypto::aesCbc(ksEnc_, iv(), padded, true)
                                      : ChipCrypto::tripleDes(ksEnc_, iv(), padded, true);
}

std::optional<Bytes> SecureChannel::decrypt(const Bytes& cryptogram) const {
  // Empty or ragged cryptograms are refused before deciphering. Removing the padding is left to
  // ChipCrypto::unpad.
  if (cryptogram.empty() || cryptogram.size() % ChipCrypto::blockSize(family_) != 0) return std::nullopt;
  Bytes plain = family_ == CipherFamily::aes ? ChipCrypto::aesCbc(ksEnc_, iv(), cryptogram, false)
                                             : ChipCrypto::tripleDes(ksEnc_, iv(), cryptogram, false);
  return ChipCrypto::unpad(plain);
}

std::optional<CommandApdu> SecureChannel::unwrap(const CommandApdu& command) {
  // The counter steps before any check, so a rejected command still uses up a counter value.
  ++ssc_;
  auto objects = Tlv::readAll(command.data);
  if (!objects || objects->empty()) return std::nullopt;
  std::optional<Tlv> cryptogram;
  std::optional<Tlv> expected;
  // The MAC input starts with the header bytes as sent, padded to a block. Each accepted data
  // object is then appended in its re-encoded form.
  Bytes macInput = ChipCrypto::pad({command.cla, command.ins, command.p1, command.p2},
                                   ChipCrypto::blockSize(family_));
  Bytes checksum;
  for (size_t i = 0; i < objects->size(); ++i) {
    const Tlv& object = (*objects)[i];
    const bool last = i + 1 == objects->size();
    // The allowed order is an optional DO'87' or DO'85', then an optional DO'97', then DO'8E' as
    // the last object. A repeat, any other tag, or a checksum that isn't last rejects the command.
    if ((object.tag == 0x87 || object.tag == 0x85) && !cryptogram && !expected && !last) {
      cryptogram = object;
    } else if (object.tag == 0x97 && !expected && !last) {
      expected = object;
    } else if (object.tag == 0x8E && last) {
      // The checksum itself stays out of the MAC input.
      checksum = object.value;
      continue;
    } else {
      return std::nullopt;
    }
    append(macInput, Tlv::encode(object.tag, object.value));
  }
  Bytes counted = counterBlock();
  append(counted, macInput);
  Bytes mac = ChipCrypto::sessionMac(family_, ksMac_, counted);
  // A length mismatch fails first. CRYPTO_memcmp keeps the timing independent of where the bytes
  // differ.
  if (checksum.size() != mac.size() || CRYPTO_memcmp(checksum.data(), mac.data(), mac.size()) != 0) {
    return std::nullopt;
  }
  CommandApdu plain;
  // Clears the two secure-messaging bits of CLA.
  plain.cla = static_cast<uint8_t>(command.cla & ~0x0C);
  plain.ins = command.ins;
  plain.p1 = command.p1;
  plain.p2 = command.p2;
  plain.extended = command.extended;
  if (cryptogram) {
    Bytes enciphered = cryptogram->value;
    if (cryptogram->tag == 0x87) {
      // DO'87' starts with a padding-indicator byte, which must be 01. DO'85' has no such byte.
      if (enciphered.empty() || enciphered[0] != 0x01) return std::nullopt;
      enciphered.erase(enciphered.begin());
    }
    auto data = decrypt(enciphered);
    if (!data) return std::nullopt;
    plain.data = std::move(*data);
  }
  if (expected) {
    plain.ne = decodeLe(expected->value);
    if (!plain.ne) return std::nullopt;
  }
  return plain;
}

Bytes SecureChannel::wrap(const Bytes& data, uint16_t sw, bool corruptMac, bool omitStatus) {
  // The counter steps before the MAC, just as in unwrap.
  ++ssc_;
  Bytes body;
  if (!data.empty()) {
    Bytes value{0x01};
    append(value, encrypt(data));
    append(body, Tlv::encode(0x87, value));
  }
  // DO'99' carries the status; for example, 9000 gives 99 02 90 00.
  if (!omitStatus) append(body, {0x99, 0x02, static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw)});
  Bytes macInput = counterBlock();
  append(macInput, body);
  Bytes mac = ChipCrypto::sessionMac(family_, ksMac_, macInput);
  // Flips the low bit of the first MAC byte, so the checksum is wrong but keeps its length.
  if (corruptMac) mac[0] ^= 0x01;
  append(body, Tlv::encode(0x8E, mac));
  // The status bytes also follow DO'8E' in plain form, as the response trailer.
  body.push_back(static_cast<uint8_t>(sw >> 8));
  body.push_back(static_cast<uint8_t>(sw));
  return body;
}

}  // namespace Quellora::testing
