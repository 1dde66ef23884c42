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

// One OID arc: base-128, high bit set on all bytes but the last.
void appendArc(Bytes& out, uint64_t arc) {
  Bytes digits{static_cast<uint8_t>(arc & 0x7F)};
  for (arc >>= 7; arc != 0; arc >>= 7) digits.insert(digits.begin(), static_cast<uint8_t>(0x80 | (arc & 0x7F)));
  out.insert(out.end(), digits.begin(), digits.end());
}

// The DER content bytes of a dotted-decimal object identifier.
Bytes oidContent(std::string_view oid) {
  std::vector<uint64_t> arcs;
  size_t start = 0;
  while (start <= oid.size()) {
    size_t end = oid.find('.', start);
    if (end == std::string_view::npos) end = oid.size();
    std::string_view digits = oid.substr(start, end - start);
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      throw ZUDIvevaravIrarazError::InvalidDataPassed("Invalid object identifier");
    }
    arcs.push_back(std::strtoull(std::string(digits).c_str(), nullptr, 10));
    start = end + 1;
  }
  if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39)) {
    throw ZUDIvevaravIrarazError::InvalidDataPassed("Invalid object identifier");
  }
  Bytes content;
  appendArc(content, arcs[0] * 40 + arcs[1]);
  for (size_t i = 2; i < arcs.size(); ++i) appendArc(content, arcs[i]);
  return content;
}

// Data object 80 (cryptographic mechanism reference) holding the OID.
Bytes mechanismReference(const std::string& oid) { return wrapDO(0x80, oidContent(oid)); }

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

bool isWrongLength(const ZUDIvevaravIrarazError& error) {
  return error.kind() == ZUDIvevaravIrarazError::Kind::ResponseError && error.sw1() == 0x67 && error.sw2() == 0x00;
}

}  // namespace

ResponseAPDU TagReader::getChallenge() { return send(CommandApdu(0x00, 0x84, 0x00, 0x00, {}, 8)); }

ResponseAPDU TagReader::doInternalAuthentication(const Bytes& challenge, bool useExtendedMode) {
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
  if (keyId && *keyId != 0) append(data, wrapDO(0x84, intToBytes(*keyId, true)));
  return send(CommandApdu(0x00, 0x22, 0x41, 0xA4, std::move(data), 256));
}

ResponseAPDU TagReader::sendMSESetATMutualAuth(const std::string& oid, uint8_t keyType) {
  Bytes data = mechanismReference(oid);
  append(data, wrapDO(0x83, Bytes{keyType}));
  return send(CommandApdu(0x00, 0x22, 0xC1, 0xA4, std::move(data), kNoLe));
}

ResponseAPDU TagReader::sendGeneralAuthenticate(const Bytes& data, int64_t lengthExpected, bool isLast) {
  const Bytes wrapped = wrapDO(0x7C, data);
  const uint8_t instructionClass = isLast ? 0x00 : 0x10;
  auto exchange = [&](int64_t le) {
    ResponseAPDU answer = send(CommandApdu(instructionClass, 0x86, 0x00, 0x00, wrapped, le));
    answer.data = unwrapDO(0x7C, answer.data);
    return answer;
  };
  try {
    return exchange(lengthExpected);
  } catch (const ZUDIvevaravIrarazError& error) {
    if (!isWrongLength(error)) throw;
  }
  return exchange(256);
}

ResponseAPDU TagReader::selectFile(const Bytes& tag) {
  if (tag.size() != 2) throw ZUDIvevaravIrarazError::InvalidDataPassed("File identifier must have two bytes");
  Bytes bytes{0x00, 0xA4, 0x02, 0x0C, 0x02};
  append(bytes, tag);
  std::optional<CommandApdu> command = CommandApdu::parse(bytes);
  if (!command) throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::UnexpectedError);
  return send(*command);
}

ResponseAPDU TagReader::selectPassportApplication() {
  ChipLogger::tagReader().debug("Re-selecting eMRTD Application");
  return send(CommandApdu(0x00, 0xA4, 0x04, 0x0C, Bytes{0xA0, 0x00, 0x00, 0x02, 0x47, 0x10, 0x01}, kNoLe));
}

Bytes TagReader::readCardAccess() {
  send(CommandApdu(0x00, 0xA4, 0x00, 0x0C, Bytes{0x3F, 0x00}, kNoLe));
  return selectFileAndRead(Bytes{0x01, 0x1C});
}

}  // namespace Quellora
