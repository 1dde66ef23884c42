/*
 * Builds the chip's commands (GET CHALLENGE, INTERNAL and MUTUAL AUTHENTICATE, MSE SET, GENERAL
 * AUTHENTICATE and SELECT) as command APDUs. Each one goes through send(), so every answer has
 * already been unprotected and checked for 90 00.
 */
#include <cstdlib>
#include <string_view>
#include <vector>

#include "chip/base/ChipLogger.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/TlvUtils.h"
#include "chip/transport/TagReader.h"

// The chip commands of TagReader: each builds its command and hands it to send().
namespace Quellora {

using platform::CommandApdu;

namespace {

constexpr int64_t kNoLe = CommandApdu::kNoResponseExpected;

// Data object 80 (cryptographic mechanism reference) holding the OID.
Bytes mechanismReference(const std::string& oid) {
  Bytes reference = oidToBytes(oid, /*replaceTag=*/true);
  // An empty encoding means the OID could not be converted, so the command is never sent.
  if (reference.empty()) throw ZUDIvevaravIrarazError::InvalidDataPassed("Invalid object identifier");
  return reference;
}

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Matches only a ResponseError carrying 67 00, the wrong-length status.
bool isWrongLength(const ZUDIvevaravIrarazError& error) {
  return error.kind() == ZUDIvevaravIrarazError::Kind::ResponseError && error.sw1() == 0x67 && error.sw2() == 0x00;
}

}  // namespace

// GET CHALLENGE asks for 8 bytes.
ResponseAPDU TagReader::getChallenge() { return send(CommandApdu(0x00, 0x84, 0x00, 0x00, {}, 8)); }

ResponseAPDU TagReader::doInternalAuthentication(const Bytes& challenge, bool useExtendedMode) {
  // Le is 65535 in extended mode, else 256; the mode also goes to send for protection.
  return send(CommandApdu(0x00, 0x88, 0x00, 0x00, challenge, useExtendedMode ? 65535 : 256), useExtendedMode);
}

ResponseAPDU TagReader::doMutualAuthentication(const Bytes& cmdData) {
  return send(CommandApdu(0x00, 0x82, 0x00, 0x00, cmdData, 256));
}

ResponseAPDU TagReader::sendMSEKAT(const Bytes& keyData, const std::optional<Bytes>& idData) {
  Bytes data = keyData;
  if (idData) append(data, *idData);
  return send(CommandApdu(0x00, 0x22, 0x41, 0xA6, std::move(data), 256));
}

ResponseAPDU TagReader::sendMSESetATIntAuth(const std::string& oid, std::optional<int64_t> keyId) {
  Bytes data = mechanismReference(oid);
  // An absent key id, or one of 0, adds no DO'84'.
  if (keyId && *keyId != 0) append(data, wrapDO(0x84, intToBytes(*keyId, true)));
  return send(CommandApdu(0x00, 0x22, 0x41, 0xA4, std::move(data), 256));
}

ResponseAPDU TagReader::sendMSESetATMutualAuth(const std::string& oid, uint8_t keyType) {
  Bytes data = mechanismReference(oid);
  append(data, wrapDO(0x83, Bytes{keyType}));
  // P1 C1 with no Le: this MSE form expects no answer data.
  return send(CommandApdu(0x00, 0x22, 0xC1, 0xA4, std::move(data), kNoLe));
}

ResponseAPDU TagReader::sendGeneralAuthenticate(const Bytes& data, int64_t lengthExpected, bool isLast) {
  const Bytes wrapped = wrapDO(0x7C, data);
  // Class 10 marks a chained step; only the last step is sent with class 00.
  const uint8_t instructionClass = isLast ? 0x00 : 0x10;
  auto exchange = [&](int64_t le) {
    ResponseAPDU answer = send(CommandApdu(instructionClass, 0x86, 0x00, 0x00, wrapped, le));
    // Callers see the content of the answer's 7C object, not the wrapper.
    answer.data = unwrapDO(0x7C, answer.data);
    return answer;
  };
  try {
    return exchange(lengthExpected);
  } catch (const ZUDIvevaravIrarazError& error) {
    // Any failure other than 67 00 propagates unchanged.
    if (!isWrongLength(error)) throw;
  }
  // A single retry with Le 256: a lengthExpected of 65536 that fails with 67 00 is resent once at
  // 256, and a second failure propagates.
  return exchange(256);
}

ResponseAPDU TagReader::selectFile(const Bytes& tag) {
  if (tag.size() != 2) throw ZUDIvevaravIrarazError::InvalidDataPassed("File identifier must have two bytes");
  return send(CommandApdu(0x00, 0xA4, 0x02, 0x0C, tag, kNoLe));
}

ResponseAPDU TagReader::selectPassportApplication() {
  ChipLogger::tagReader().debug("Re-selecting eMRTD Application");
  return send(CommandApdu(0x00, 0xA4, 0x04, 0x0C, Bytes{0xA0, 0x00, 0x00, 0x02, 0x47, 0x10, 0x01}, kNoLe));
}

Bytes TagReader::readCardAccess() {
  // Selects the master file 3F00 first and drops that answer; a failing status throws before the
  // read.
  send(CommandApdu(0x00, 0xA4, 0x00, 0x0C, Bytes{0x3F, 0x00}, kNoLe));
  return selectFileAndRead(Bytes{0x01, 0x1C});
}

}  // namespace Quellora
