/*
 * Wraps command APDUs in secure messaging and checks and decrypts the chip's answers, using the
 * session keys KSenc and KSmac and the send sequence counter SSC. protect bumps SSC, builds the
 * masked header, DO'87 or DO'85 with the cryptogram, DO'97 with Le and a MAC over counter block,
 * header and objects in DO'8E; unprotect bumps SSC again, checks DO'99 and the DO'8E MAC, then
 * decrypts. Calls must therefore alternate protect and unprotect so the counter stays in step with
 * the chip. Crypto goes through SessionCrypto when make returns one, else through the block-cipher
 * helpers; keys are wiped on replacement and destruction, and buffers_ is reused between calls.
 */
#include "chip/transport/SecureMessaging.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "chip/base/ChipLogger.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/BlockCiphers.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/Mac.h"
#include "chip/crypto/SessionCrypto.h"
#include "chip/crypto/TlvUtils.h"

namespace Quellora {

using platform::CommandApdu;
using Kind = ZUDIvevaravIrarazError::Kind;

namespace {

// MACs are cut to their first 8 bytes, both for DO'8E and for the response check.
constexpr size_t kChecksumLength = 8;
// The class byte of every protected command and of the header covered by the MAC.
constexpr uint8_t kSecureMessagingClass = 0x0C;
// For this instruction DO'97 is sent only when Le is below 256.
constexpr uint8_t kManageSecurityEnvironment = 0x22;

const ChipLogger& log() {
  static const ChipLogger& logger = ChipLogger::secureMessaging();
  return logger;
}

// The step text of a protection's log: which data objects M holds.
constexpr std::string_view kSteps[2][2] = {
    {"Concatenate CmdHeader", "Concatenate CmdHeader and DO97"},
    {"Concatenate CmdHeader and DO87", "Concatenate CmdHeader and DO87 and DO97"}};

void append(Bytes& to, ByteView bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

std::string byteCount(size_t count) { return std::to_string(count) + " bytes"; }

bool isOddInstruction(uint8_t instruction) { return (instruction & 0x01) != 0; }

// A counter value as 8 bytes big-endian, written into `to`, whose storage is kept.
void storeCounter(uint64_t value, Bytes& to) {
  // Example: value 0x0102 is written as six zero bytes, then 01 02.
  to.resize(8);
  for (size_t i = 0; i < to.size(); ++i) to[7 - i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// padLength_ is the block size, 8 for DES and 16 for AES; crypto_ is made from the stored ksenc_
// and ksmac_ members, which must be declared before it.
SecureMessaging::SecureMessaging(SecureMessagingSupportedAlgorithms encryptionAlgorithm, Bytes ksenc, Bytes ksmac,
                                 Bytes ssc)
    : ksenc_(std::move(ksenc)),
      ksmac_(std::move(ksmac)),
      ssc_(std::move(ssc)),
      algoName_(encryptionAlgorithm),
      padLength_(encryptionAlgorithm == SecureMessagingSupportedAlgorithms::DES ? 8 : 16),
      crypto_(SessionCrypto::make(algoName_, ksenc_, ksmac_)) {}

// The copy builds its own SessionCrypto from the copied keys instead of sharing the original's;
// buffers_ starts fresh.
SecureMessaging::SecureMessaging(const SecureMessaging& other)
    : SecureMessaging(other.algoName_, other.ksenc_, other.ksmac_, other.ssc_) {}

SecureMessaging::SecureMessaging(SecureMessaging&& other) noexcept = default;

// Key bytes are wiped before their storage is released.
SecureMessaging::~SecureMessaging() {
  OPENSSL_cleanse(ksenc_.data(), ksenc_.size());
  OPENSSL_cleanse(ksmac_.data(), ksmac_.size());
}

// The old key is wiped in place before it is replaced, and crypto_ is rebuilt so it is made from
// the current pair of keys.
void SecureMessaging::replaceKeys(Bytes& key, Bytes value) {
  OPENSSL_cleanse(key.data(), key.size());
  key = std::move(value);
  crypto_ = SessionCrypto::make(algoName_, ksenc_, ksmac_);
}

void SecureMessaging::setKsenc(Bytes ksenc) { replaceKeys(ksenc_, std::move(ksenc)); }

void SecureMessaging::setKsmac(Bytes ksmac) { replaceKeys(ksmac_, std::move(ksmac)); }

bool SecureMessaging::cbc(bool encrypt, ByteView data, ByteView iv, Bytes& output) const {
  // An empty output is taken as failure on the helper path.
  if (crypto_) return encrypt ? crypto_->encrypt(data, iv, output) : crypto_->decrypt(data, iv, output);
  const Bytes message(data.begin(), data.end());
  const Bytes chain(iv.begin(), iv.end());
  if (algoName_ == SecureMessagingSupportedAlgorithms::DES) {
    output = encrypt ? tripleDESEncrypt(ksenc_, message, chain) : tripleDESDecrypt(ksenc_, message, chain);
  } else {
    output = encrypt ? AESEncrypt(ksenc_, message, chain) : AESDecrypt(ksenc_, message, chain);
  }
  return !output.empty();
}

// AES under KSenc of the counter block: the IV of AES secure messaging.
bool SecureMessaging::aesIv(Bytes& iv) const {
  // The block is 8 zero bytes and the 8-byte SSC, 16 bytes for AES. It reuses buffers_.padded, so
  // callers must finish with that buffer's contents before calling.
  Bytes& block = buffers_.padded;
  block.clear();
  appendCounterBlock(block);
  if (crypto_) return crypto_->encryptBlocks(block, iv);
  iv = AESECBEncrypt(ksenc_, block);
  return !iv.empty();
}

bool SecureMessaging::mac(ByteView message, Bytes& output) const {
  if (crypto_) return crypto_->mac(message, output);
  output = Quellora::mac(algoName_, ksmac_, Bytes(message.begin(), message.end()));
  return !output.empty();
}

uint64_t SecureMessaging::nextCounter() const {
  uint64_t value = 0;
  try {
    // A counter that binToHex cannot read is reported as a protection failure.
    value = binToHex(ByteView(ssc_));
  } catch (const ZUDIvevaravIrarazError&) {
    throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  }
  // The largest value is refused so that adding 1 cannot wrap to zero.
  if (value == std::numeric_limits<uint64_t>::max()) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  return value + 1;
}

// Returns the next counter without changing ssc_; callers store it with setSsc.
Bytes SecureMessaging::incSSC() {
  Bytes next;
  storeCounter(nextCounter(), next);
  return next;
}

void SecureMessaging::appendCounterBlock(Bytes& to) const {
  // DES uses the 8-byte SSC as it is; AES puts 8 zero bytes in front to fill a 16-byte block.
  if (algoName_ == SecureMessagingSupportedAlgorithms::AES) to.insert(to.end(), 8, 0x00);
  append(to, ssc_);
}

Bytes SecureMessaging::counterBlock() const {
  Bytes block;
  appendCounterBlock(block);
  return block;
}

Bytes SecureMessaging::checksum(const Bytes& message) const {
  Bytes full;
  // A failed MAC is not reported here: full stays empty, which unprotect treats as a mismatch.
  mac(message, full);
  if (full.size() > kChecksumLength) full.resize(kChecksumLength);
  return full;
}

Bytes SecureMessaging::maskClassAndPad(const CommandApdu& apdu) {
  log().debug("Mask class byte and pad command header");
  // The class is always replaced by 0x0C, whatever class the command had.
  Bytes header{kSecureMessagingClass, apdu.instructionCode(), apdu.p1Parameter(), apdu.p2Parameter()};
  header.push_back(0x80);
  // Example with DES: 0C B0 00 00 80 00 00 00; with AES the zeros go on to 16 bytes.
  header.resize(padLength_, 0x00);
  log().debug("\tCmdHeader: %s", {hexArgument(header)});
  return header;
}

Bytes SecureMessaging::padAndEncryptData(const CommandApdu& apdu) {
  if (!apdu.hasData()) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  static const uint8_t kZeroIv[8] = {};
  if (algoName_ == SecureMessagingSupportedAlgorithms::DES) {
    buffers_.iv.assign(kZeroIv, kZeroIv + sizeof kZeroIv);
  } else if (!aesIv(buffers_.iv)) {
    throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  }
  Bytes& padded = buffers_.padded;
  padded.assign(apdu.data().begin(), apdu.data().end());
  padInPlace(padded, padLength_);
  Bytes cryptogram;
  const bool encrypted = cbc(true, padded, buffers_.iv, cryptogram);
  if (!encrypted) {
    OPENSSL_cleanse(padded.data(), padded.size());
    throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  }
  log().debug("Pad data");
  log().debug("\tData: %s", {hexArgument(padded)});
  log().debug("Encrypt data with KSenc");
  log().debug("\tEncryptedData: %s", {hexArgument(cryptogram)});
  // The padded plaintext is wiped on success as on failure.
  OPENSSL_cleanse(padded.data(), padded.size());
  return cryptogram;
}

Bytes SecureMessaging::buildD087(const CommandApdu& apdu) {
  const Bytes cryptogram = padAndEncryptData(apdu);
  // An odd instruction carries BER-TLV data: its cryptogram goes in DO'85' without the indicator.
  const bool odd = isOddInstruction(apdu.instructionCode());
  Bytes dataObject{static_cast<uint8_t>(odd ? 0x85 : 0x87)};
  // Example: a 16-byte cryptogram with an even instruction gives 87 11 01 and the cryptogram; with
  // an odd one, 85 10 and the cryptogram.
  append(dataObject, toAsn1Length(cryptogram.size() + (odd ? 0 : 1)));
  if (!odd) dataObject.push_back(0x01);
  append(dataObject, cryptogram);
  log().debug(odd ? "Build DO'85" : "Build DO'87");
  log().debug("\tDO87: %s", {hexArgument(dataObject)});
  return dataObject;
}

Bytes SecureMessaging::buildD097(const CommandApdu& apdu) {
  const int64_t le = apdu.expectedResponseLength();
  if (le < 1 || le > CommandApdu::kMaxExtendedLe) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  Bytes dataObject{0x97};
  // 256 is sent as one zero byte and the extended maximum as two, since a zero Le stands for the
  // largest value.
  if (le == 256) {
    dataObject.insert(dataObject.end(), {0x01, 0x00});
  } else if (le == CommandApdu::kMaxExtendedLe) {
    dataObject.insert(dataObject.end(), {0x02, 0x00, 0x00});
  } else if (le < 256) {
    dataObject.insert(dataObject.end(), {0x01, static_cast<uint8_t>(le)});
  } else {
    // Example: Le 500 gives 97 02 01 F4.
    dataObject.insert(dataObject.end(), {0x02, static_cast<uint8_t>(le >> 8), static_cast<uint8_t>(le)});
  }
  log().debug("Build DO'97");
  log().debug("\tDO97: %s", {decimalArgument(dataObject)});
  return dataObject;
}

Bytes SecureMessaging::buildD08E(const Bytes& mac) {
  // The length is a single byte, so a longer MAC cannot be encoded.
  if (mac.size() > 255) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  Bytes dataObject{0x8E, static_cast<uint8_t>(mac.size())};
  append(dataObject, mac);
  log().debug("Build DO'8E");
  log().debug("\tDO8E: %s", {hexArgument(dataObject)});
  return dataObject;
}

// Each step goes through the overridable operations, so a subclass sees every one.
CommandApdu SecureMessaging::protect(const CommandApdu& apdu, bool useExtendedMode) {
  // The counter moves before anything else so the MAC covers the new value; if a later step
  // throws, it has moved already.
  log().debug("\t\tSSC: %s", {hexArgument(ssc_)});
  setSsc(incSSC());
  log().debug("\tIncrement SSC with 1");
  log().debug("\t\tSSC: %s", {hexArgument(ssc_)});

  const Bytes header = maskClassAndPad(apdu);
  const bool withDo87 = apdu.hasData();
  const Bytes do87 = withDo87 ? buildD087(apdu) : Bytes{};
  const int64_t le = apdu.expectedResponseLength();
  // No Le means no DO'97.
  const bool withDo97 = le >= 1 && (apdu.instructionCode() != kManageSecurityEnvironment || le < 256);
  const Bytes do97 = withDo97 ? buildD097(apdu) : Bytes{};
  // N = counter block || M || padding, with M = header || DO'87' || DO'97'.
  Bytes& n = buffers_.n;
  n.clear();
  appendCounterBlock(n);
  // headerStart lets the log show M without the counter block in front.
  const size_t headerStart = n.size();
  append(n, header);
  append(n, do87);
  append(n, do97);
  log().debug("%s", {kSteps[withDo87][withDo97]});
  log().debug("\tM: %s", {hexArgument(ByteView(n).subspan(headerStart))});

  log().debug("Compute MAC of M");
  // Padding is added to all of N, counter block included.
  padInPlace(n, padLength_);
  log().debug("\tConcatenate SSC and M and add padding");
  log().debug("\t\tN: %s", {hexArgument(n)});
  if (!mac(n, buffers_.mac)) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  if (buffers_.mac.size() > kChecksumLength) buffers_.mac.resize(kChecksumLength);
  log().debug("\tCompute MAC over N with KSmac");
  log().debug("\t\tCC: %s", {hexArgument(buffers_.mac)});

  Bytes body = do87;
  append(body, do97);
  append(body, buildD08E(buffers_.mac));
  // The data objects must fit one command's data field.
  if (body.size() > CommandApdu::kMaxDataLength) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  // Le is all zeros: 256 in short form, 65536 in extended form.
  const bool extended = body.size() >= 256 || (useExtendedMode && le > 231);
  // Extended form when the body no longer fits a one-byte Lc, or when the caller asks for it and
  // Le is above 231.
  CommandApdu protectedApdu(kSecureMessagingClass, apdu.instructionCode(), apdu.p1Parameter(), apdu.p2Parameter(),
                            std::move(body), extended ? CommandApdu::kMaxExtendedLe : 256);
  log().debug("Construct and send protected APDU");
  // The hex text is built only when the message is actually logged.
  log().debug("\tProtectedAPDU: %s", {LogArgument::deferred([&] { return binToHexRep(protectedApdu.bytes()); })});
  return protectedApdu;
}

Bytes SecureMessaging::decrypt(const Bytes& cryptogram) const {
  static const uint8_t kZeroIv[8] = {};
  Bytes plaintext;
  bool decrypted = false;
  if (algoName_ == SecureMessagingSupportedAlgorithms::DES) {
    decrypted = cbc(false, cryptogram, kZeroIv, plaintext);
  } else {
    // For AES the IV comes from the counter after it was bumped for this answer, so it differs
    // from the command's IV.
    decrypted = aesIv(buffers_.iv) && cbc(false, cryptogram, buffers_.iv, plaintext);
  }
  if (!decrypted) throw ZUDIvevaravIrarazError(Kind::UnableToUnprotectAPDU);
  try {
    return unpad(plaintext);
  } catch (const ZUDIvevaravIrarazError&) {
    throw ZUDIvevaravIrarazError(Kind::UnableToUnprotectAPDU);
  }
}

ResponseAPDU SecureMessaging::unprotect(const ResponseAPDU& rapdu) {
  try {
    // The counter moves for every answer, error statuses included, so it stays in step with the
    // chip.
    setSsc(incSSC());
  } catch (const ZUDIvevaravIrarazError&) {
    throw ZUDIvevaravIrarazError(Kind::UnableToUnprotectAPDU);
  }
  log().debug("\tIncrement SSC with 1");
  log().debug("\t\tSSC: %s", {hexArgument(ssc_)});
  // An answer other than 9000 is returned as it came, without any MAC check.
  if (rapdu.sw1 != 0x90 || rapdu.sw2 != 0x00) return rapdu;

  const ByteView body(rapdu.data);
  log().debug("Receive response APDU of MRTD's chip");
  log().debug("\tRAPDU: %s", {LogArgument::deferred([&] { return binToHexRep(body) + "9000"; })});

  // DO'87' (indicator 01, then the cryptogram) or DO'85' (the cryptogram), first if present.
  size_t position = 0;
  ByteView dataObject;
  ByteView cryptogram;
  if (!body.empty() && (body[0] == 0x87 || body[0] == 0x85)) {
    // asn1Length gives the value length and the size of the length field.
    const auto [length, lengthSize] = asn1Length(body.subspan(1));
    const size_t valueStart = 1 + lengthSize;
    // A zero length is refused, which also makes the indicator read below stay within the value.
    if (length == 0 || length > body.size() - valueStart) throw ZUDIvevaravIrarazError(Kind::D087Malformed);
    ByteView value = body.subspan(valueStart, length);
    if (body[0] == 0x87) {
      if (value[0] != 0x01) throw ZUDIvevaravIrarazError(Kind::D087Malformed);
      value = value.subspan(1);
    }
    cryptogram = value;
    position = valueStart + length;
    dataObject = body.first(position);
  }
  const std::string objects = dataObject.empty() ? " DO'99" : " DO'87 DO'99";

  // DO'99' and DO'8E' are mandatory: without them the answer is not authenticated.
  if (body.size() - position < 4) {
    log().error("size error");
    throw ZUDIvevaravIrarazError(Kind::MissingMandatoryFields);
  }
  // DO'99 is always 4 bytes: tag 99, length 02, SW1, SW2.
  const ByteView do99 = body.subspan(position, 4);
  if (do99[0] != 0x99 || do99[1] != 0x02) throw ZUDIvevaravIrarazError(Kind::MissingMandatoryFields);
  position += 4;
  if (body.size() - position < 2 || body[position] != 0x8E) throw ZUDIvevaravIrarazError(Kind::MissingMandatoryFields);
  // The checksum length is taken from DO'8E's single length byte, then checked against the bytes
  // left.
  const size_t checksumLength = body[position + 1];
  if (body.size() - position - 2 < checksumLength) throw ZUDIvevaravIrarazError(Kind::MissingMandatoryFields);
  const Bytes received(body.begin() + position + 2, body.begin() + position + 2 + checksumLength);

  log().debug("Verify RAPDU CC by computing MAC of %s", {objects});
  // K covers the counter block, the whole DO'87 or DO'85 with tag and length, and DO'99, but not
  // DO'8E itself.
  Bytes k = counterBlock();
  append(k, dataObject);
  append(k, do99);
  k = pad(k, padLength_);
  log().debug("\tConcatenate SSC and %s and add padding", {objects});
  log().debug("\t\tK: %s", {hexArgument(k)});
  log().debug("\tCompute MAC with KSmac");
  const Bytes cc = checksum(k);
  log().debug("\t\tCC: %s", {hexArgument(cc)});
  // Compared in constant time: the timing tells nothing about how many bytes matched.
  const bool matches =
      !cc.empty() && received.size() == cc.size() && CRYPTO_memcmp(received.data(), cc.data(), cc.size()) == 0;
  log().debug("\tCompare CC with data of DO'8E of RAPDU");
  log().debug("\t\t%s  == %s ? %s", {hexArgument(received), hexArgument(cc), matches ? "true" : "false"});
  // A mismatch throws before any decryption, so data whose MAC failed is never decrypted.
  if (!matches) throw ZUDIvevaravIrarazError(Kind::InvalidResponseChecksum);

  Bytes plain;
  if (!cryptogram.empty()) {
    plain = decrypt(Bytes(cryptogram.begin(), cryptogram.end()));
    // The decrypted data is never written to the log, only its size.
    log().debug("Decrypt data of DO'87 with KSenc");
    log().debug("\tDecryptedData: %s", {byteCount(plain.size())});
  }
  log().debug("Unprotected APDU: [%s] %s %s",
              {byteCount(plain.size()), hexArgument(do99.subspan(2, 1)), hexArgument(do99.subspan(3, 1))});
  // The status words come from DO'99, not from the outer 9000. Example: DO'99 99 02 62 82 gives
  // SW1 0x62 and SW2 0x82.
  return ResponseAPDU{std::move(plain), do99[2], do99[3]};
}

}  // namespace Quellora
