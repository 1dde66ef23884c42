/*
 * Acts as the card side of a passport chip for tests. transmit hands each command to process,
 * which removes secure messaging and checks the class byte and fault settings. dispatch then
 * routes the command by instruction, and finish splits an oversized answer for GET RESPONSE. The
 * handlers share session state: the folder, the current file, the BAC challenge, the PACE
 * responder, the chosen chip-authentication key and the secure channel. A channel created by BAC,
 * PACE or chip authentication waits in nextChannel_ and replaces channel_ only after the answer
 * that created it has been built.
 */
#include "testing/virtual_chip/VirtualChip.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "testing/virtual_chip/ActiveAuthenticator.h"
#include "testing/virtual_chip/ChipCrypto.h"
#include "testing/virtual_chip/Der.h"
#include "testing/virtual_chip/KeyAgreementDomain.h"
#include "testing/virtual_chip/SystemByteSource.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora::testing {
namespace {

// Compared byte for byte with the data of SELECT by name (P1 04), which enters the application
// folder.
const Bytes kApplicationId{0xA0, 0x00, 0x00, 0x02, 0x47, 0x10, 0x01};
// The only file reachable from the master folder, and only when the profile has card-access
// content.
constexpr uint16_t kCardAccess = 0x011C;
constexpr std::string_view kChipAuthPrefix = "0.4.0.127.0.7.2.2.3.";

Bytes statusBytes(uint16_t sw) { return {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw)}; }

// Joins the last four bytes of the chip nonce and the last four bytes of the terminal nonce into
// the starting counter of a BAC channel. Both inputs need at least eight bytes.
uint64_t counterOf(const Bytes& high, const Bytes& low) {
  uint64_t value = 0;
  for (size_t i = 4; i < 8; ++i) value = (value << 8) | high[i];
  for (size_t i = 4; i < 8; ++i) value = (value << 8) | low[i];
  return value;
}

// These statuses get a protected answer; any other status goes out as bare status bytes.
bool isWarningOrSuccess(uint16_t sw) { return sw == 0x9000 || (sw >> 8) == 0x62 || (sw >> 8) == 0x63; }

// Cipher and key length of a chip-authentication protocol, by its last arc.
std::pair<CipherFamily, int> chipAuthCipher(const std::string& oid) {
  // Only the final character is checked: an OID ending in 2, 3 or 4 selects AES 128, 192 or 256,
  // and anything else, including an empty string, selects 3DES.
  switch (oid.empty() ? '0' : oid.back()) {
    case '2': return {CipherFamily::aes, 128};
    case '3': return {CipherFamily::aes, 192};
    case '4': return {CipherFamily::aes, 256};
    default: return {CipherFamily::tripleDes, 128};
  }
}

// Reads the key reference in a tag 84 object. It returns none when the object is absent, -1 when
// its value is empty or longer than four bytes, and otherwise the big-endian value; for example,
// 84 01 02 gives 2.
std::optional<int> keyIdOf(const Bytes& data) {
  auto object = Tlv::find(data, 0x84);
  if (!object) return std::nullopt;
  if (object->value.empty() || object->value.size() > 4) return -1;
  int id = 0;
  for (uint8_t b : object->value) id = (id << 8) | b;
  return id;
}

}  // namespace

// A null random source is replaced with a SystemByteSource.
VirtualChip::VirtualChip(ChipProfile profile, std::shared_ptr<ByteSource> random)
    : profile_(std::move(profile)), random_(random ? std::move(random) : std::make_shared<SystemByteSource>()) {}

VirtualChip::~VirtualChip() = default;

// Builds 3B, then T0 with the historical byte count in its low nibble (88 for eight bytes), then
// TD1 80 and TD2 01, then the historical bytes. A check byte that XORs everything after the
// leading 3B comes last.
Bytes VirtualChip::atr() {
  const std::string historical = "QUELLORA";
  Bytes atr;
  atr.reserve(historical.size() + 5);
  atr.insert(atr.end(), {0x3B, static_cast<uint8_t>(0x80 | historical.size()), 0x80, 0x01});
  atr.insert(atr.end(), historical.begin(), historical.end());
  uint8_t check = 0;
  for (size_t i = 1; i < atr.size(); ++i) check ^= atr[i];
  atr.push_back(check);
  return atr;
}

// Clears session state only; the profile, faults, answer limit and trace are kept.
void VirtualChip::reset() {
  folder_ = Folder::master;
  currentFile_.reset();
  channel_.reset();
  nextChannel_.reset();
  challenge_.reset();
  pace_.reset();
  chipAuthKey_.reset();
  chipAuthData_.clear();
  pendingAnswer_.clear();
}

// Every exchange is recorded, including dropped answers, which are empty.
Bytes VirtualChip::transmit(const Bytes& command) {
  Bytes response = process(command);
  trace_.push_back({command, response});
  return response;
}

Bytes VirtualChip::process(const Bytes& raw) {
  auto command = CommandApdu::parse(raw);
  // A command that cannot be parsed gets 6700, and so does an extended command while the
  // noExtendedLengths fault is set.
  if (!command || (faults_.noExtendedLengths && command->extended)) return statusBytes(0x6700);
  // While endlessChaining is set, every command gets 61 10, and GET RESPONSE also gets 16 zero
  // bytes, so a reader that follows 61xx never reaches the end.
  if (faults_.endlessChaining) {
    Bytes more = command->ins == 0xC0 ? Bytes(16, 0) : Bytes{};
    more.insert(more.end(), {0x61, 0x10});
    return more;
  }
  // A plain GET RESPONSE continues a split answer; any other command discards what is still
  // pending.
  if (command->ins == 0xC0 && !command->secureMessaging()) return continueAnswer(*command);
  pendingAnswer_.clear();

  const bool secured = command->secureMessaging();
  CommandApdu plain = *command;
  // A failed unwrap also closes the channel, so later secured commands get 6988 until a new
  // session is established.
  if (secured) {
    if (!channel_) return statusBytes(0x6988);
    auto opened = channel_->unwrap(*command);
    if (!opened) {
      channel_.reset();
      return statusBytes(0x6988);
    }
    plain = std::move(*opened);
  } else if (channel_) {
    channel_.reset();  // a plain command ends the secure session
  }

  Reply reply;
  droppedAnswer_ = false;
  // Any class bit other than 0x10 (command chaining) gets 6E00.
  if ((plain.cla & ~0x10) != 0) {
    reply.sw = 0x6E00;
  } else if (auto refused = faults_.refusedInstructions.find(plain.ins); refused != faults_.refusedInstructions.end()) {
    reply.sw = refused->second;
  } else {
    reply = dispatch(plain);
  }
  // dropsRead sets droppedAnswer_ during dispatch; the reply is then empty, with no status bytes,
  // and the channel is not touched.
  if (droppedAnswer_) return {};

  Bytes answer;
  // channel_ is checked again because the answer is wrapped only if a channel still exists after
  // dispatch. Statuses other than 9000, 62xx and 63xx call skipAnswer in place of wrap and go out
  // bare.
  if (secured && channel_) {
    if (isWarningOrSuccess(reply.sw)) {
      answer = channel_->wrap(reply.data, reply.sw, faults_.wrongResponseMac, faults_.missingStatusObject);
    } else {
      channel_->skipAnswer();
      answer = statusBytes(reply.sw);
    }
  } else {
    answer = reply.data;
    answer.insert(answer.end(), {static_cast<uint8_t>(reply.sw >> 8), static_cast<uint8_t>(reply.sw)});
  }
  // The new session takes over only here, after the answer that set it up was built with the old
  // channel state.
  if (nextChannel_) {
    channel_ = std::move(nextChannel_);
    nextChannel_.reset();
  }
  // The split limit follows the original command's length format.
  return finish(std::move(answer), command->extended);
}

// Splits an answer whose data exceeds the limit. The first limit bytes go out with 61xx, where xx
// is the remaining data length, or 00 for 256 or more, and the rest waits in pendingAnswer_ with
// the status. For example, with limit 256 and 300 data bytes, 256 go out followed by 61 2C.
Bytes VirtualChip::finish(Bytes answer, bool extended) {
  const size_t limit = std::min(maxAnswerSize_, extended ? size_t{65536} : size_t{256});
  if (answer.size() - 2 <= limit) return answer;
  pendingAnswer_.assign(answer.begin() + static_cast<std::ptrdiff_t>(limit), answer.end());
  answer.resize(limit);
  size_t rest = pendingAnswer_.size() - 2;
  answer.insert(answer.end(), {0x61, static_cast<uint8_t>(rest >= 256 ? 0 : rest)});
  return answer;
}

Bytes VirtualChip::continueAnswer(const CommandApdu& command) {
  // GET RESPONSE with nothing pending gets 6985.
  if (pendingAnswer_.empty()) return statusBytes(0x6985);
  const size_t limit = std::min(maxAnswerSize_, command.extended ? size_t{65536} : size_t{256});
  const size_t rest = pendingAnswer_.size() - 2;
  // Sends at most Le (256 when absent), the remaining data length and the limit. When that count
  // covers all remaining data, the stored status goes out with it and nothing stays pending.
  const size_t count = std::min({command.ne.value_or(256), rest, limit});
  if (count == rest) {
    Bytes all = std::move(pendingAnswer_);
    pendingAnswer_.clear();
    return all;
  }
  Bytes part(pendingAnswer_.begin(), pendingAnswer_.begin() + static_cast<std::ptrdiff_t>(count));
  pendingAnswer_.erase(pendingAnswer_.begin(), pendingAnswer_.begin() + static_cast<std::ptrdiff_t>(count));
  size_t left = pendingAnswer_.size() - 2;
  part.insert(part.end(), {0x61, static_cast<uint8_t>(left >= 256 ? 0 : left)});
  return part;
}

VirtualChip::Reply VirtualChip::dispatch(const CommandApdu& command) {
  // Only GENERAL AUTHENTICATE accepts command chaining; any other chained command gets 6884.
  if (command.chained() && command.ins != 0x86) return {{}, 0x6884};
  switch (command.ins) {
    case 0xA4: return select(command);
    case 0xB0:
    case 0xB1: return readBinary(command);
    case 0x84: return getChallenge(command);
    case 0x82: return mutualAuthenticate(command);
    case 0x22: return manageSecurityEnvironment(command);
    case 0x86: return generalAuthenticate(command);
    case 0x88: return internalAuthenticate(command);
    default: return {{}, 0x6D00};
  }
}

// The master folder exposes only the card-access file, while the application folder looks the id
// up in the profile's file map.
const Bytes* VirtualChip::file(uint16_t fileId) const {
  if (folder_ == Folder::master) {
    return fileId == kCardAccess && profile_.cardAccess ? &*profile_.cardAccess : nullptr;
  }
  auto found = profile_.files.find(fileId);
  return found == profile_.files.end() ? nullptr : &found->second;
}

// Files can be read in the master folder, in profiles without access control, or once a secure
// channel is open.
bool VirtualChip::filesOpen() const {
  return folder_ == Folder::master || !profile_.accessControlled() || channel_.has_value();
}

VirtualChip::Reply VirtualChip::select(const CommandApdu& command) {
  // P2 may be 00, 04 or 0C; 0C asks for no FCP in the answer.
  if (command.p2 != 0x0C && command.p2 != 0x00 && command.p2 != 0x04) return {{}, 0x6A86};
  if (command.p1 == 0x04) {
    if (command.data != kApplicationId) return {{}, 0x6A82};
    folder_ = Folder::application;
    currentFile_.reset();
    return {};
  }
  if (command.p1 != 0x00 && command.p1 != 0x02) return {{}, 0x6A86};
  // P1 00 with no data, or with 3F00, returns to the master folder.
  if (command.p1 == 0x00 && (command.data.empty() || command.data == Bytes{0x3F, 0x00})) {
    folder_ = Folder::master;
    currentFile_.reset();
    return {};
  }
  if (command.data.size() != 2) return {{}, 0x6700};
  const uint16_t fileId = static_cast<uint16_t>((command.data[0] << 8) | command.data[1]);
  const Bytes* content = file(fileId);
  // A failed select clears the current file, so a following READ BINARY gets 6986.
  if (!content) {
    currentFile_.reset();
    return {{}, 0x6A82};
  }
  currentFile_ = fileId;
  if (command.p2 == 0x0C) return {};
  // The FCP template 62 holds the file size (80, two bytes), a file descriptor 82 01 and the file
  // id (83).
  Bytes fcp = Der::join({Tlv::encode(0x80, {static_cast<uint8_t>(content->size() >> 8), static_cast<uint8_t>(content->size())}),
                         Tlv::encode(0x82, {0x01}), Tlv::encode(0x83, command.data)});
  return {Tlv::encode(0x62, fcp), 0x9000};
}

// Fires once, for the configured file, when the configured offset falls inside the read; a
// zero-length read still covers its own offset. The fault is then consumed, and droppedAnswer_
// tells process to send nothing.
bool VirtualChip::dropsRead(uint16_t fileId, size_t offset, size_t count) {
  if (!faults_.droppedAnswer || faults_.droppedAnswer->fileId != fileId) return false;
  size_t at = faults_.droppedAnswer->offset;
  if (at < offset || at >= offset + std::max<size_t>(count, 1)) return false;
  faults_.droppedAnswer.reset();
  droppedAnswer_ = true;
  return true;
}

std::optional<uint16_t> VirtualChip::readPosition(const CommandApdu& command, size_t& offset) {
  // For example, P1 81 selects file 0101 and reads from offset P2; bits 0x60 of P1 must be clear.
  if (command.ins == 0xB0 && (command.p1 & 0x80) != 0) {  // short file id in P1, offset in P2
    const uint16_t fileId = static_cast<uint16_t>(0x0100 | (command.p1 & 0x1F));
    if ((command.p1 & 0x60) != 0 || !file(fileId)) return 0x6A82;
    currentFile_ = fileId;
    offset = command.p2;
    return std::nullopt;
  }
  // Otherwise P1-P2 is the offset, at most 7FFF because bit 0x80 of P1 is clear.
  if (command.ins == 0xB0) {
    offset = (static_cast<size_t>(command.p1) << 8) | command.p2;
    return std::nullopt;
  }
  // B1 names the file in P1-P2, where 0000 keeps the current one. It carries the offset in a 54
  // object of one to three bytes, and that object must fill the data exactly.
  const uint16_t fileId = static_cast<uint16_t>((command.p1 << 8) | command.p2);
  if (fileId != 0) {
    if (!file(fileId)) return 0x6A82;
    currentFile_ = fileId;
  }
  auto object = Tlv::read(command.data);
  if (!object || object->tag != 0x54 || object->encodedSize != command.data.size() || object->value.empty() ||
      object->value.size() > 3) {
    return 0x6A80;
  }
  offset = 0;
  for (uint8_t b : object->value) offset = (offset << 8) | b;
  return std::nullopt;
}

VirtualChip::Reply VirtualChip::readBinary(const CommandApdu& command) {
  size_t offset = 0;
  if (auto refusal = readPosition(command, offset)) return {{}, *refusal};
  if (!currentFile_) return {{}, 0x6986};
  if (!filesOpen()) return {{}, 0x6982};
  // Le is required; a read without it gets 6700.
  if (!command.ne) return {{}, 0x6700};
  const Bytes& content = *file(*currentFile_);
  if (offset >= content.size()) return {{}, 0x6B00};
  const size_t available = content.size() - offset;
  const size_t wanted = *command.ne;

  size_t count = std::min(wanted, available);
  // B1 data goes out inside a 53 object, so the count shrinks until the tag, length field and data
  // all fit within Le. With Le 256 and enough data, 253 bytes fit as 53 81 FD plus the data.
  if (command.ins == 0xB1) {
    while (count > 0 && count + 1 + Tlv::encodeLength(count).size() > wanted) --count;
    if (count == 0) return {{}, 0x6700};
  }
  if (dropsRead(*currentFile_, offset, count)) return {};
  const auto begin = content.begin() + static_cast<std::ptrdiff_t>(offset);
  Bytes data(begin, begin + static_cast<std::ptrdiff_t>(count));
  if (command.ins == 0xB1) data = Tlv::encode(0x53, data);
  // An answer counts as short when the file ended before Le was reached. The profile then chooses
  // 9000, 6282, or 6Cxx with the exact length and no data.
  const bool shortened = count == available && data.size() < wanted;
  if (!shortened) return {std::move(data), 0x9000};
  switch (profile_.shortRead) {
    case ShortReadAnswer::dataWithSuccess: return {std::move(data), 0x9000};
    case ShortReadAnswer::dataWithEndOfFile: return {std::move(data), 0x6282};
    case ShortReadAnswer::wrongLengthWithExact:
      return {{}, static_cast<uint16_t>(0x6C00 | (data.size() >= 256 ? 0 : data.size()))};
  }
  return {std::move(data), 0x9000};
}

// Stores a fresh 8-byte challenge for MUTUAL AUTHENTICATE; Le must be exactly 8.
VirtualChip::Reply VirtualChip::getChallenge(const CommandApdu& command) {
  if (command.p1 != 0 || command.p2 != 0) return {{}, 0x6A86};
  if (command.ne != size_t{8}) return {{}, 0x6700};
  challenge_ = random_->take(8);
  return {*challenge_, 0x9000};
}

// Runs BAC. The keys derive from the first 16 bytes of the SHA-1 of the MRZ key, and the
// terminal's 32-byte cryptogram must carry a valid 8-byte MAC. The decrypted cryptogram must
// contain the chip nonce in bytes 8 to 15.
VirtualChip::Reply VirtualChip::mutualAuthenticate(const CommandApdu& command) {
  if (!profile_.bac || !challenge_) return {{}, 0x6985};
  if (command.p1 != 0 || command.p2 != 0) return {{}, 0x6A86};
  const Bytes rndIc = *challenge_;
  // The challenge is consumed before any check, so each challenge allows only one attempt.
  challenge_.reset();
  if (command.data.size() != 40) return {{}, 0x6700};
  Bytes digest = ChipCrypto::sha1(Bytes(profile_.mrzKey.begin(), profile_.mrzKey.end()));
  Bytes seed(digest.begin(), digest.begin() + 16);
  Bytes kEnc = ChipCrypto::deriveKey(seed, 1, CipherFamily::tripleDes, 128);
  Bytes kMac = ChipCrypto::deriveKey(seed, 2, CipherFamily::tripleDes, 128);
  Bytes eIfd(command.data.begin(), command.data.begin() + 32);
  Bytes mIfd(command.data.begin() + 32, command.data.end());
  Bytes expectedMac = ChipCrypto::retailMac(kMac, ChipCrypto::pad(eIfd, 8));
  if (CRYPTO_memcmp(expectedMac.data(), mIfd.data(), 8) != 0) return {{}, 0x6300};
  Bytes s = ChipCrypto::tripleDes(kEnc, {}, eIfd, false);
  Bytes rndIfd(s.begin(), s.begin() + 8);
  Bytes kIfd(s.begin() + 16, s.end());
  if (!std::equal(rndIc.begin(), rndIc.end(), s.begin() + 8)) return {{}, 0x6300};

  Bytes kIc = random_->take(16);
  Bytes r = Der::join({rndIc, rndIfd, kIc});
  Bytes eIc = ChipCrypto::tripleDes(kEnc, {}, r, true);
  Bytes mIc = ChipCrypto::retailMac(kMac, ChipCrypto::pad(eIc, 8));
  Bytes sessionSeed = ChipCrypto::xorBytes(kIfd, kIc);
  // A successful BAC ends any PACE run and drops the chosen chip-authentication key; the new
  // channel starts its counter from counterOf of the two nonces.
  pace_.reset();
  chipAuthKey_.reset();
  nextChannel_.emplace(CipherFamily::tripleDes, ChipCrypto::deriveKey(sessionSeed, 1, CipherFamily::tripleDes, 128),
                       ChipCrypto::deriveKey(sessionSeed, 2, CipherFamily::tripleDes, 128), counterOf(rndIc, rndIfd));
  return {Der::join({eIc, mIc}), 0x9000};
}

// The data must parse as consecutive TLVs. C1 A4 sets up PACE, while 41 A4 and 41 A6 choose chip
// authentication and require an open channel.
VirtualChip::Reply VirtualChip::manageSecurityEnvironment(const CommandApdu& command) {
  if (!Tlv::readAll(command.data)) return {{}, 0x6A80};
  if (command.p1 == 0xC1 && command.p2 == 0xA4) return setPaceTemplate(command.data);
  if (command.p1 != 0x41 || (command.p2 != 0xA4 && command.p2 != 0xA6)) return {{}, 0x6A86};
  if (!channel_) return {{}, 0x6982};
  return command.p2 == 0xA4 ? setChipAuthTemplate(command.data) : setKeyAgreementTemplate(command.data);
}

// Requires a protocol object (80) matching the OID content of a PACE option that the responder
// supports, plus password reference 83 01 01. A new responder replaces any running one.
VirtualChip::Reply VirtualChip::setPaceTemplate(const Bytes& data) {
  auto protocol = Tlv::find(data, 0x80);
  auto reference = Tlv::find(data, 0x83);
  if (!protocol || !reference) return {{}, 0x6A80};
  auto option = std::find_if(profile_.pace.begin(), profile_.pace.end(),
                             [&](const PaceOption& o) { return Der::oidContent(o.oid) == protocol->value; });
  if (option == profile_.pace.end() || !PaceResponder::supports(option->oid)) return {{}, 0x6A80};
  if (reference->value != Bytes{0x01}) return {{}, 0x6A88};
  pace_ = std::make_unique<PaceResponder>(*option, profile_.mrzKey, *random_);
  paceElliptic_ = KeyAgreementDomain::standard(option->parameterId).elliptic();
  return {};
}

// Picks the first key whose protocol OID matches and, when 84 is given, whose id matches. Any key
// data gathered before is discarded.
VirtualChip::Reply VirtualChip::setChipAuthTemplate(const Bytes& data) {
  auto protocol = Tlv::find(data, 0x80);
  if (!protocol) return {{}, 0x6A80};
  const auto keyId = keyIdOf(data);
  const auto& keys = profile_.chipAuthentication;
  auto key = std::find_if(keys.begin(), keys.end(), [&](const ChipAuthKey& k) {
    return Der::oidContent(k.protocolOid) == protocol->value && (!keyId || k.keyId == keyId);
  });
  if (key == keys.end()) return {{}, 0x6A88};
  chipAuthKey_ = static_cast<size_t>(key - keys.begin());
  chipAuthData_.clear();
  return {};
}

// Runs the key agreement at once with the key in 91, choosing only among 3DES keys, and leaves no
// key chosen afterwards.
VirtualChip::Reply VirtualChip::setKeyAgreementTemplate(const Bytes& data) {
  auto publicKey = Tlv::find(data, 0x91);
  if (!publicKey) return {{}, 0x6A80};
  const auto keyId = keyIdOf(data);
  const auto& keys = profile_.chipAuthentication;
  auto key = std::find_if(keys.begin(), keys.end(), [&](const ChipAuthKey& k) {
    return chipAuthCipher(k.protocolOid).first == CipherFamily::tripleDes && (!keyId || k.keyId == keyId);
  });
  if (key == keys.end()) return {{}, 0x6A88};
  chipAuthKey_ = static_cast<size_t>(key - keys.begin());
  Reply reply = chipAuthenticationAgreement(publicKey->value);
  chipAuthKey_.reset();
  return reply;
}

// The shared secret feeds both derived keys, and the new channel starts its counter at zero in
// nextChannel_. A terminal key that gives no shared secret gets 6A80.
VirtualChip::Reply VirtualChip::chipAuthenticationAgreement(const Bytes& terminalKey) {
  const ChipAuthKey& key = profile_.chipAuthentication.at(*chipAuthKey_);
  Bytes privateKey;
  KeyAgreementDomain domain = KeyAgreementDomain::ofPrivateKey(key.privateKeyDer, privateKey);
  auto secret = domain.sharedSecret(privateKey, terminalKey);
  if (!secret) return {{}, 0x6A80};
  auto [family, bits] = chipAuthCipher(key.protocolOid);
  nextChannel_.emplace(family, ChipCrypto::deriveKey(*secret, 1, family, bits),
                       ChipCrypto::deriveKey(*secret, 2, family, bits), 0);
  return {};
}

VirtualChip::Reply VirtualChip::generalAuthenticate(const CommandApdu& command) {
  if (command.p1 != 0 || command.p2 != 0) return {{}, 0x6A86};
  // While PACE runs, every GENERAL AUTHENTICATE goes to the responder. Any channel it returns
  // waits for after this answer, and faults may rewrite an answer with status 9000.
  if (pace_) {
    PaceResponder::Answer answer = pace_->step(command.data);
    if (answer.channel) nextChannel_ = std::move(answer.channel);
    if (answer.sw == 0x9000) spoilPaceAnswer(command.data, answer.data);
    if (pace_->failed() || pace_->done()) pace_.reset();
    return {std::move(answer.data), answer.sw};
  }
  if (!chipAuthKey_) return {{}, 0x6985};
  // Otherwise the data is chip-authentication content inside 7C, gathered across chained commands
  // until it forms exactly one TLV.
  auto outer = Tlv::read(command.data);
  if (!outer || outer->tag != 0x7C || outer->encodedSize != command.data.size()) {
    chipAuthKey_.reset();
    return {{}, 0x6A80};
  }
  chipAuthData_.insert(chipAuthData_.end(), outer->value.begin(), outer->value.end());
  auto publicKey = Tlv::read(chipAuthData_);
  if (!publicKey || publicKey->encodedSize != chipAuthData_.size()) {
    // Incomplete data beyond 4096 bytes ends the attempt.
    if (chipAuthData_.size() > 4096) {
      chipAuthKey_.reset();
      return {{}, 0x6A80};
    }
    return {{0x7C, 0x00}, 0x9000};  // more of the key is to come
  }
  // Only tag 80 carries the terminal key, and a success is answered with an empty 7C.
  Reply reply = publicKey->tag == 0x80 ? chipAuthenticationAgreement(publicKey->value) : Reply{{}, 0x6A80};
  chipAuthKey_.reset();
  chipAuthData_.clear();
  if (reply.sw == 0x9000) reply.data = {0x7C, 0x00};
  return reply;
}

// Works on the inner object of the 7C answer, checking faults in order. A replacement keyed by the
// inner tag wins first, then a new tag for the token (86). Last comes a mapping (82) or ephemeral
// (84) key, replaced by a degenerate value (00 if elliptic, else 01) or by the terminal's own key.
void VirtualChip::spoilPaceAnswer(const Bytes& commandData, Bytes& answer) const {
  auto outer = Tlv::read(answer);
  auto inner = outer ? Tlv::read(outer->value) : std::nullopt;
  if (!inner) return;
  if (auto replaced = faults_.paceAnswers.find(static_cast<uint8_t>(inner->tag)); replaced != faults_.paceAnswers.end()) {
    answer = replaced->second;
    return;
  }
  if (inner->tag == 0x86 && faults_.paceTokenTag) {
    answer = Tlv::encode(0x7C, Tlv::encode(*faults_.paceTokenTag, inner->value));
    return;
  }
  const auto fault = inner->tag == 0x82   ? faults_.paceMappingKey
                     : inner->tag == 0x84 ? faults_.paceEphemeralKey
                                          : ChipFaults::PaceKey::asComputed;
  if (fault == ChipFaults::PaceKey::asComputed) return;
  Bytes key;
  if (fault == ChipFaults::PaceKey::degenerate) {
    key = paceElliptic_ ? Bytes{0x00} : Bytes{0x01};
  } else if (auto command = Tlv::read(commandData); command) {
    if (auto terminalKey = Tlv::read(command->value)) key = terminalKey->value;
  }
  answer = Tlv::encode(0x7C, Tlv::encode(inner->tag, key));
}

// Active authentication: 6D00 without a key, a channel is required when files are access
// controlled, and an Le smaller than the signature gets 6700.
VirtualChip::Reply VirtualChip::internalAuthenticate(const CommandApdu& command) {
  if (profile_.activeAuthPrivateKeyDer.empty()) return {{}, 0x6D00};
  if (profile_.accessControlled() && !channel_) return {{}, 0x6982};
  if (command.data.empty()) return {{}, 0x6700};
  Bytes signature =
      ActiveAuthenticator::sign(profile_.activeAuthPrivateKeyDer, command.data, profile_.activeAuthDigest, *random_);
  if (command.ne && *command.ne < signature.size()) return {{}, 0x6700};
  return {std::move(signature), 0x9000};
}

}  // namespace Quellora::testing
