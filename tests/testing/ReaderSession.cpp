/*
 * Plays the terminal against a VirtualChip. Commands are encoded and sent, and 61 xx answers are
 * followed with GET RESPONSE. Once keys are set, every command is wrapped and every answer checked
 * and opened with secure messaging. The optional keys_ is the shared state: protect and unprotect
 * each advance its send sequence counter, so one exchange uses two counter values.
 * basicAccessControl sends its steps in the clear before starting secure messaging; readFile goes
 * through send and so works either way.
 */
#include "ReaderSession.h"

#include <stdexcept>

#include "testing/virtual_chip/ChipCrypto.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora::testing {
namespace {

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Encodes Le: 256 as a single 00, smaller values as one byte, 65536 as 00 00, anything else as two
// big-endian bytes (300 becomes 01 2C).
Bytes leBytes(size_t ne) {
  if (ne == 256) return {0x00};
  if (ne < 256) return {static_cast<uint8_t>(ne)};
  if (ne == 65536) return {0x00, 0x00};
  return {static_cast<uint8_t>(ne >> 8), static_cast<uint8_t>(ne)};
}

}  // namespace

CommandApdu ReaderSession::command(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, Bytes data,
                                   std::optional<size_t> ne) {
  CommandApdu c;
  c.cla = cla;
  c.ins = ins;
  c.p1 = p1;
  c.p2 = p2;
  c.data = std::move(data);
  c.ne = ne;
  return c;
}

void ReaderSession::startSecureMessaging(CipherFamily family, Bytes ksEnc, Bytes ksMac, uint64_t ssc) {
  keys_ = Keys{family, std::move(ksEnc), std::move(ksMac), ssc};
}

// AES gets a 16-byte block with eight zero bytes before the counter; 3DES gets the bare 8-byte
// counter. The counter is big-endian, so ssc 5 ends in 05.
Bytes ReaderSession::counterBlock() const {
  Bytes block(keys_->family == CipherFamily::aes ? 8 : 0, 0);
  for (int shift = 56; shift >= 0; shift -= 8) block.push_back(static_cast<uint8_t>(keys_->ssc >> shift));
  return block;
}

// With AES the IV is the counter block encrypted under ksEnc, so it changes with every message;
// 3DES uses eight zero bytes.
Bytes ReaderSession::iv() const {
  return keys_->family == CipherFamily::aes ? ChipCrypto::aesEncryptBlock(keys_->ksEnc, counterBlock()) : Bytes(8, 0);
}

Bytes ReaderSession::protect(const CommandApdu& plain, bool extended) {
  // Advanced before anything is computed, so the first command after startSecureMessaging uses the
  // starting counter plus one.
  ++keys_->ssc;
  const size_t block = ChipCrypto::blockSize(keys_->family);
  // Setting bits 0C in CLA marks the command as protected; the MAC covers this changed CLA, not
  // the plain one.
  const uint8_t cla = static_cast<uint8_t>(plain.cla | 0x0C);
  Bytes macInput = counterBlock();
  append(macInput, ChipCrypto::pad({cla, plain.ins, plain.p1, plain.p2}, block));
  Bytes body;
  // Data is padded to the cipher block, encrypted and put in 87 behind a leading 01 byte; a
  // command without data sends no 87.
  if (!plain.data.empty()) {
    Bytes padded = ChipCrypto::pad(plain.data, block);
    Bytes value{0x01};
    append(value, keys_->family == CipherFamily::aes ? ChipCrypto::aesCbc(keys_->ksEnc, iv(), padded, true)
                                                     : ChipCrypto::tripleDes(keys_->ksEnc, iv(), padded, true));
    append(body, Tlv::encode(0x87, value));
  }
  // Le, when given, travels in 97 and is covered by the MAC.
  if (plain.ne) append(body, Tlv::encode(0x97, leBytes(*plain.ne)));
  append(macInput, body);
  // The MAC input is the counter block, the padded header, then the 87 and 97 objects as sent; the
  // MAC itself goes in 8E.
  append(body, Tlv::encode(0x8E, ChipCrypto::sessionMac(keys_->family, keys_->ksMac, macInput)));
  // The wrapped command always asks for a full answer, 256 or 65536 bytes, and switches to
  // extended length once the body no longer fits a short Lc.
  CommandApdu wrapped = command(cla, plain.ins, plain.p1, plain.p2, body, extended ? 65536 : 256);
  wrapped.extended = extended || body.size() > 255;
  return wrapped.encode();
}

ReaderSession::Answer ReaderSession::unprotect(const Bytes& raw) {
  // Advanced again, so the answer is checked against the counter one past its command's.
  ++keys_->ssc;
  if (raw.size() < 2) throw std::runtime_error("no answer");
  const uint16_t sw = static_cast<uint16_t>((raw[raw.size() - 2] << 8) | raw.back());
  Bytes body(raw.begin(), raw.end() - 2);
  // An answer that has only a status word carries no MAC and is returned as it stands, without any
  // check.
  if (body.empty()) return {{}, sw};
  auto objects = Tlv::readAll(body);
  // 8E must come last; the MAC covers every object before it, re-encoded from its tag and value.
  if (!objects || objects->empty() || objects->back().tag != 0x8E) throw std::runtime_error("malformed protected answer");
  Bytes macInput = counterBlock();
  std::optional<Bytes> cryptogram;
  std::optional<uint16_t> inner;
  for (size_t i = 0; i + 1 < objects->size(); ++i) {
    const Tlv& o = (*objects)[i];
    append(macInput, Tlv::encode(o.tag, o.value));
    // The first value byte of 87 is skipped, since protect puts 01 there ahead of the cryptogram.
    if (o.tag == 0x87) cryptogram = Bytes(o.value.begin() + 1, o.value.end());
    if (o.tag == 0x99 && o.value.size() == 2) inner = static_cast<uint16_t>((o.value[0] << 8) | o.value[1]);
  }
  // The MAC is checked before anything is decrypted.
  if (ChipCrypto::sessionMac(keys_->family, keys_->ksMac, macInput) != objects->back().value) {
    throw std::runtime_error("answer checksum wrong");
  }
  // The status returned is the one inside 99, not the outer status word.
  if (!inner) throw std::runtime_error("answer without status object");
  Bytes data;
  if (cryptogram) {
    Bytes plain = keys_->family == CipherFamily::aes ? ChipCrypto::aesCbc(keys_->ksEnc, iv(), *cryptogram, false)
                                                     : ChipCrypto::tripleDes(keys_->ksEnc, iv(), *cryptogram, false);
    // value() throws std::bad_optional_access when the padding does not unpad.
    data = ChipCrypto::unpad(plain).value();
  }
  return {data, *inner};
}

ReaderSession::Answer ReaderSession::sendRaw(const Bytes& bytes) {
  Bytes raw = chip_.transmit(bytes);
  if (raw.size() < 2) throw std::runtime_error("no answer");
  Bytes collected(raw.begin(), raw.end() - 2);
  uint8_t sw1 = raw[raw.size() - 2];
  uint8_t sw2 = raw.back();
  // Each 61 xx means more data waits: GET RESPONSE asks for xx bytes, with 00 standing for 256,
  // and the pieces are joined. The guard stops a chip that never finishes.
  for (int guard = 0; sw1 == 0x61; ++guard) {
    if (guard > 1000) throw std::runtime_error("endless 61 xx");
    // GET RESPONSE goes straight to the chip, unprotected, and does not advance the counter.
    Bytes more = chip_.transmit(command(0x00, 0xC0, 0x00, 0x00, {}, sw2 == 0 ? 256 : sw2).encode());
    if (more.size() < 2) throw std::runtime_error("no answer");
    collected.insert(collected.end(), more.begin(), more.end() - 2);
    sw1 = more[more.size() - 2];
    sw2 = more.back();
  }
  // The final status is put back so that a protected answer is unprotected and MAC-checked as one
  // whole, not piece by piece.
  collected.push_back(sw1);
  collected.push_back(sw2);
  if (keys_) return unprotect(collected);
  return {Bytes(collected.begin(), collected.end() - 2), static_cast<uint16_t>((sw1 << 8) | sw2)};
}

ReaderSession::Answer ReaderSession::send(const CommandApdu& plain, bool extended) {
  if (keys_) return sendRaw(protect(plain, extended));
  CommandApdu c = plain;
  c.extended = extended;
  return sendRaw(c.encode());
}

bool ReaderSession::basicAccessControl(const std::string& mrzKey, const Bytes& rndIfd, const Bytes& kIfd) {
  // Any earlier session is dropped so that GET CHALLENGE and EXTERNAL AUTHENTICATE go out in the
  // clear.
  stopSecureMessaging();
  // The seed is the first 16 bytes of the SHA-1 of the MRZ key; counters 1 and 2 give the
  // encryption key and the MAC key.
  Bytes digest = ChipCrypto::sha1(Bytes(mrzKey.begin(), mrzKey.end()));
  Bytes seed(digest.begin(), digest.begin() + 16);
  Bytes kEnc = ChipCrypto::deriveKey(seed, 1, CipherFamily::tripleDes, 128);
  Bytes kMac = ChipCrypto::deriveKey(seed, 2, CipherFamily::tripleDes, 128);
  Answer challenge = send(command(0x00, 0x84, 0x00, 0x00, {}, 8));
  if (challenge.sw != 0x9000 || challenge.data.size() != 8) return false;
  // S is rndIfd, then the chip's 8-byte challenge, then kIfd (32 bytes when kIfd has 16). It is
  // encrypted and followed by its 8-byte retail MAC.
  Bytes s = rndIfd;
  append(s, challenge.data);
  append(s, kIfd);
  Bytes eIfd = ChipCrypto::tripleDes(kEnc, {}, s, true);
  Bytes data = eIfd;
  append(data, ChipCrypto::retailMac(kMac, ChipCrypto::pad(eIfd, 8)));
  Answer answer = send(command(0x00, 0x82, 0x00, 0x00, data, 256));
  // The chip must answer 40 bytes, 32 of cryptogram and its 8-byte MAC, and the MAC is checked
  // before decrypting.
  if (answer.sw != 0x9000 || answer.data.size() != 40) return false;
  Bytes eIc(answer.data.begin(), answer.data.begin() + 32);
  if (ChipCrypto::retailMac(kMac, ChipCrypto::pad(eIc, 8)) != Bytes(answer.data.begin() + 32, answer.data.end())) {
    return false;
  }
  Bytes r = ChipCrypto::tripleDes(kEnc, {}, eIc, false);
  // The decrypted answer must start with the chip's own challenge followed by rndIfd; its last 16
  // bytes are the chip's key share.
  if (Bytes(r.begin(), r.begin() + 8) != challenge.data || Bytes(r.begin() + 8, r.begin() + 16) != rndIfd) return false;
  // The session keys come from kIfd XOR the chip's share, again with counters 1 and 2.
  Bytes sessionSeed = ChipCrypto::xorBytes(kIfd, Bytes(r.begin() + 16, r.end()));
  // The counter is built from the last four bytes of the challenge followed by the last four of
  // rndIfd; with rndIfd 0102030405060708 its low half is 05060708.
  uint64_t ssc = 0;
  for (size_t i = 4; i < 8; ++i) ssc = (ssc << 8) | challenge.data[i];
  for (size_t i = 4; i < 8; ++i) ssc = (ssc << 8) | rndIfd[i];
  startSecureMessaging(CipherFamily::tripleDes, ChipCrypto::deriveKey(sessionSeed, 1, CipherFamily::tripleDes, 128),
                       ChipCrypto::deriveKey(sessionSeed, 2, CipherFamily::tripleDes, 128), ssc);
  return true;
}

Bytes ReaderSession::readFile(uint16_t fileId, size_t chunk) {
  // SELECT by file id with P2 0C, which asks for no answer data.
  Answer selected = send(command(0x00, 0xA4, 0x02, 0x0C, {static_cast<uint8_t>(fileId >> 8), static_cast<uint8_t>(fileId)}));
  if (selected.sw != 0x9000) throw std::runtime_error("SELECT failed");
  // The first 4 bytes hold the tag and length, which is enough for each length form handled below.
  Answer head = send(command(0x00, 0xB0, 0x00, 0x00, {}, 4));
  if (head.sw != 0x9000) throw std::runtime_error("READ BINARY failed");
  auto tlvHeader = head.data;
  size_t total = 0;
  size_t headerSize = 0;
  if (tlvHeader.size() < 2) throw std::runtime_error("short header");
  // Length forms: one byte below 80, or 81 plus one byte, otherwise two bytes. DG1 starting 61 5B
  // gives a total of 91 + 2 = 93.
  if (tlvHeader[1] < 0x80) {
    total = tlvHeader[1];
    headerSize = 2;
  } else if (tlvHeader[1] == 0x81) {
    total = tlvHeader[2];
    headerSize = 3;
  } else {
    total = (static_cast<size_t>(tlvHeader[2]) << 8) | tlvHeader[3];
    headerSize = 4;
  }
  // Only the header is kept; the rest of the 4-byte read is read again by the loop, starting at
  // offset headerSize.
  Bytes content(tlvHeader.begin(), tlvHeader.begin() + static_cast<std::ptrdiff_t>(std::min(headerSize, tlvHeader.size())));
  total += headerSize;
  while (content.size() < total) {
    size_t offset = content.size();
    // Each READ BINARY asks for at most chunk bytes from the current offset, which goes in P1 P2;
    // an empty or refused part throws instead of looping.
    size_t want = std::min(chunk, total - offset);
    Answer part = send(command(0x00, 0xB0, static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset), {}, want));
    if (part.sw != 0x9000 || part.data.empty()) throw std::runtime_error("READ BINARY failed");
    append(content, part.data);
  }
  return content;
}

}  // namespace Quellora::testing
