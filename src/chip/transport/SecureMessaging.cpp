#include "chip/transport/SecureMessaging.h"

#include <openssl/crypto.h>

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

constexpr size_t kChecksumLength = 8;
constexpr uint8_t kSecureMessagingClass = 0x0C;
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

// DO'97' in the log: "[151, 1, 4]".
std::string decimalList(const Bytes& bytes) {
  std::string text = "[";
  for (size_t i = 0; i < bytes.size(); ++i) text += (i ? ", " : "") + std::to_string(bytes[i]);
  return text + "]";
}

std::string byteCount(size_t count) { return std::to_string(count) + " bytes"; }

bool isOddInstruction(uint8_t instruction) { return (instruction & 0x01) != 0; }

}  // namespace

SecureMessaging::SecureMessaging(SecureMessagingSupportedAlgorithms encryptionAlgorithm, Bytes ksenc, Bytes ksmac,
                                 Bytes ssc)
    : ksenc_(std::move(ksenc)),
      ksmac_(std::move(ksmac)),
      ssc_(std::move(ssc)),
      algoName_(encryptionAlgorithm),
      padLength_(encryptionAlgorithm == SecureMessagingSupportedAlgorithms::DES ? 8 : 16),
      crypto_(SessionCrypto::make(algoName_, ksenc_, ksmac_)) {}

SecureMessaging::SecureMessaging(const SecureMessaging& other)
    : SecureMessaging(other.algoName_, other.ksenc_, other.ksmac_, other.ssc_) {}

SecureMessaging::SecureMessaging(SecureMessaging&& other) noexcept = default;

SecureMessaging::~SecureMessaging() {
  OPENSSL_cleanse(ksenc_.data(), ksenc_.size());
  OPENSSL_cleanse(ksmac_.data(), ksmac_.size());
}

void SecureMessaging::replaceKeys(Bytes& key, Bytes value) {
  OPENSSL_cleanse(key.data(), key.size());
  key = std::move(value);
  crypto_ = SessionCrypto::make(algoName_, ksenc_, ksmac_);
}

void SecureMessaging::setKsenc(Bytes ksenc) { replaceKeys(ksenc_, std::move(ksenc)); }

void SecureMessaging::setKsmac(Bytes ksmac) { replaceKeys(ksmac_, std::move(ksmac)); }

Bytes SecureMessaging::cbc(bool encrypt, const Bytes& data, const Bytes& iv) const {
  if (crypto_) return encrypt ? crypto_->encrypt(data, iv) : crypto_->decrypt(data, iv);
  if (algoName_ == SecureMessagingSupportedAlgorithms::DES) {
    return encrypt ? tripleDESEncrypt(ksenc_, data, iv) : tripleDESDecrypt(ksenc_, data, iv);
  }
  return encrypt ? AESEncrypt(ksenc_, data, iv) : AESDecrypt(ksenc_, data, iv);
}

// AES under KSenc of the counter block: the IV of AES secure messaging.
Bytes SecureMessaging::aesIv() const {
  return crypto_ ? crypto_->encryptBlocks(counterBlock()) : AESECBEncrypt(ksenc_, counterBlock());
}

Bytes SecureMessaging::incSSC() {
  uint64_t value = 0;
  try {
    value = binToHex(ByteView(ssc_));
  } catch (const ZUDIvevaravIrarazError&) {
    throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  }
  if (value == std::numeric_limits<uint64_t>::max()) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  ++value;
  Bytes next(8);
  for (size_t i = 0; i < next.size(); ++i) next[7 - i] = static_cast<uint8_t>(value >> (8 * i));
  return next;
}

Bytes SecureMessaging::counterBlock() const {
  Bytes block;
  if (algoName_ == SecureMessagingSupportedAlgorithms::AES) block.assign(8, 0x00);
  append(block, ssc_);
  return block;
}

Bytes SecureMessaging::checksum(const Bytes& message) const {
  Bytes full = crypto_ ? crypto_->mac(message) : mac(algoName_, ksmac_, message);
  if (full.size() > kChecksumLength) full.resize(kChecksumLength);
  return full;
}

Bytes SecureMessaging::maskClassAndPad(const CommandApdu& apdu) {
  log().debug("Mask class byte and pad command header");
  Bytes header =
      pad(Bytes{kSecureMessagingClass, apdu.instructionCode(), apdu.p1Parameter(), apdu.p2Parameter()}, padLength_);
  log().debug("\tCmdHeader: %s", {hexArgument(header)});
  return header;
}

Bytes SecureMessaging::padAndEncryptData(const CommandApdu& apdu) {
  if (!apdu.hasData()) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  Bytes padded = pad(apdu.data(), padLength_);
  Bytes cryptogram;
  if (algoName_ == SecureMessagingSupportedAlgorithms::DES) {
    cryptogram = cbc(true, padded, Bytes(8, 0x00));
  } else {
    Bytes iv = aesIv();
    if (iv.empty()) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
    cryptogram = cbc(true, padded, iv);
  }
  if (cryptogram.empty()) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  log().debug("Pad data");
  log().debug("\tData: %s", {hexArgument(padded)});
  log().debug("Encrypt data with KSenc");
  log().debug("\tEncryptedData: %s", {hexArgument(cryptogram)});
  return cryptogram;
}

Bytes SecureMessaging::buildD087(const CommandApdu& apdu) {
  Bytes cryptogram = padAndEncryptData(apdu);
  // An odd instruction carries BER-TLV data: its cryptogram goes in DO'85' without the indicator.
  const bool odd = isOddInstruction(apdu.instructionCode());
  Bytes value;
  if (!odd) value.push_back(0x01);
  append(value, cryptogram);
  Bytes dataObject{static_cast<uint8_t>(odd ? 0x85 : 0x87)};
  append(dataObject, toAsn1Length(value.size()));
  append(dataObject, value);
  log().debug(odd ? "Build DO'85" : "Build DO'87");
  log().debug("\tDO87: %s", {hexArgument(dataObject)});
  return dataObject;
}

Bytes SecureMessaging::buildD097(const CommandApdu& apdu) {
  const int64_t le = apdu.expectedResponseLength();
  if (le < 1 || le > CommandApdu::kMaxExtendedLe) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  Bytes leBytes;
  if (le == 256) {
    leBytes = {0x00};
  } else if (le == CommandApdu::kMaxExtendedLe) {
    leBytes = {0x00, 0x00};
  } else if (le < 256) {
    leBytes = {static_cast<uint8_t>(le)};
  } else {
    leBytes = {static_cast<uint8_t>(le >> 8), static_cast<uint8_t>(le)};
  }
  Bytes dataObject{0x97};
  append(dataObject, toAsn1Length(leBytes.size()));
  append(dataObject, leBytes);
  log().debug("Build DO'97");
  log().debug("\tDO97: %s", {LogArgument::deferred([&] { return decimalList(dataObject); })});
  return dataObject;
}

Bytes SecureMessaging::buildD08E(const Bytes& mac) {
  if (mac.size() > 255) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  Bytes dataObject{0x8E, static_cast<uint8_t>(mac.size())};
  append(dataObject, mac);
  log().debug("Build DO'8E");
  log().debug("\tDO8E: %s", {hexArgument(dataObject)});
  return dataObject;
}

CommandApdu SecureMessaging::protect(const CommandApdu& apdu, bool useExtendedMode) {
  log().debug("\t\tSSC: %s", {hexArgument(ssc_)});
  ssc_ = incSSC();
  log().debug("\tIncrement SSC with 1");
  log().debug("\t\tSSC: %s", {hexArgument(ssc_)});

  Bytes header = maskClassAndPad(apdu);
  Bytes do87;
  Bytes do97;
  const bool withDo87 = apdu.hasData();
  if (withDo87) do87 = buildD087(apdu);
  const int64_t le = apdu.expectedResponseLength();
  const bool withDo97 = le >= 1 && (apdu.instructionCode() != kManageSecurityEnvironment || le < 256);
  if (withDo97) do97 = buildD097(apdu);
  Bytes m;
  m.reserve(header.size() + do87.size() + do97.size());
  append(m, header);
  append(m, do87);
  append(m, do97);
  log().debug("%s", {kSteps[withDo87][withDo97]});
  log().debug("\tM: %s", {hexArgument(m)});

  log().debug("Compute MAC of M");
  Bytes n = counterBlock();
  n.reserve(n.size() + m.size() + padLength_);
  append(n, m);
  padInPlace(n, padLength_);
  log().debug("\tConcatenate SSC and M and add padding");
  log().debug("\t\tN: %s", {hexArgument(n)});
  Bytes cc = checksum(n);
  if (cc.empty()) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  log().debug("\tCompute MAC over N with KSmac");
  log().debug("\t\tCC: %s", {hexArgument(cc)});
  Bytes do8e = buildD08E(cc);

  Bytes body;
  body.reserve(do87.size() + do97.size() + do8e.size());
  append(body, do87);
  append(body, do97);
  append(body, do8e);
  if (body.size() > CommandApdu::kMaxDataLength) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  const bool extended = body.size() >= 256 || (useExtendedMode && le > 231);

  Bytes bytes(header.begin(), header.begin() + 4);
  bytes.reserve(4 + 3 + body.size() + 2);
  if (extended) {
    bytes.insert(bytes.end(), {0x00, static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())});
  } else {
    bytes.push_back(static_cast<uint8_t>(body.size()));
  }
  append(bytes, body);
  bytes.insert(bytes.end(), extended ? 2 : 1, 0x00);
  log().debug("Construct and send protected APDU");
  log().debug("\tProtectedAPDU: %s", {hexArgument(bytes)});

  std::optional<CommandApdu> protectedApdu = CommandApdu::parse(bytes);
  if (!protectedApdu) throw ZUDIvevaravIrarazError(Kind::UnableToProtectAPDU);
  return *protectedApdu;
}

Bytes SecureMessaging::decrypt(const Bytes& cryptogram) const {
  Bytes plaintext;
  if (algoName_ == SecureMessagingSupportedAlgorithms::DES) {
    plaintext = cbc(false, cryptogram, Bytes(8, 0x00));
  } else {
    Bytes iv = aesIv();
    if (!iv.empty()) plaintext = cbc(false, cryptogram, iv);
  }
  if (plaintext.empty()) throw ZUDIvevaravIrarazError(Kind::UnableToUnprotectAPDU);
  try {
    return unpad(plaintext);
  } catch (const ZUDIvevaravIrarazError&) {
    throw ZUDIvevaravIrarazError(Kind::UnableToUnprotectAPDU);
  }
}

ResponseAPDU SecureMessaging::unprotect(const ResponseAPDU& rapdu) {
  try {
    ssc_ = incSSC();
  } catch (const ZUDIvevaravIrarazError&) {
    throw ZUDIvevaravIrarazError(Kind::UnableToUnprotectAPDU);
  }
  log().debug("\tIncrement SSC with 1");
  log().debug("\t\tSSC: %s", {hexArgument(ssc_)});
  if (rapdu.sw1 != 0x90 || rapdu.sw2 != 0x00) return rapdu;

  const ByteView body(rapdu.data);
  log().debug("Receive response APDU of MRTD's chip");
  log().debug("\tRAPDU: %s", {LogArgument::deferred([&] { return binToHexRep(body) + "9000"; })});

  // DO'87' (indicator 01, then the cryptogram) or DO'85' (the cryptogram), first if present.
  size_t position = 0;
  ByteView dataObject;
  ByteView cryptogram;
  if (!body.empty() && (body[0] == 0x87 || body[0] == 0x85)) {
    const auto [length, lengthSize] = asn1Length(body.subspan(1));
    const size_t valueStart = 1 + lengthSize;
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
  const ByteView do99 = body.subspan(position, 4);
  if (do99[0] != 0x99 || do99[1] != 0x02) throw ZUDIvevaravIrarazError(Kind::MissingMandatoryFields);
  position += 4;
  if (body.size() - position < 2 || body[position] != 0x8E) throw ZUDIvevaravIrarazError(Kind::MissingMandatoryFields);
  const size_t checksumLength = body[position + 1];
  if (body.size() - position - 2 < checksumLength) throw ZUDIvevaravIrarazError(Kind::MissingMandatoryFields);
  const Bytes received(body.begin() + position + 2, body.begin() + position + 2 + checksumLength);

  log().debug("Verify RAPDU CC by computing MAC of %s", {objects});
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
  log().debug("\t\t%s  == %s ? %d", {hexArgument(received), hexArgument(cc), matches ? 1 : 0});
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
  return ResponseAPDU{std::move(plain), do99[2], do99[3]};
}

}  // namespace Quellora
