#include <algorithm>

#include "chip/base/ChipLogger.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/TlvUtils.h"
#include "chip/transport/TagReader.h"

// File reading of TagReader: header, then READ BINARY chunks with progress.
namespace Quellora {

using platform::CommandApdu;
using Kind = ZUDIvevaravIrarazError::Kind;

namespace {

const ChipLogger& log() { return ChipLogger::tagReader(); }

constexpr int64_t kFileHeaderLength = 4;

// The largest value of one DO'53' whose whole object still fits an Le of 65536.
constexpr int64_t kMaxOddInstructionChunk = 65536 - 4;

}  // namespace

void TagReader::overrideDataAmountToRead(int64_t newAmount) {
  if (newAmount < 1 || newAmount > CommandApdu::kMaxExtendedLe) {
    throw ZUDIvevaravIrarazError::InvalidDataPassed("Amount of data to read must be 1 to 65536");
  }
  maxDataLengthToRead_ = newAmount;
}

void TagReader::reduceDataReadingAmount() {
  if (maxDataLengthToRead_ > kDefaultDataLengthToRead) maxDataLengthToRead_ = kDefaultDataLengthToRead;
}

Bytes TagReader::readDataGroup(DataGroupId dataGroup) {
  std::optional<Bytes> fileId = getFileIDTag(dataGroup);
  if (!fileId) throw ZUDIvevaravIrarazError(Kind::UnsupportedDataGroup);
  return selectFileAndRead(*fileId);
}

Bytes TagReader::readBinary(int64_t offset, int64_t chunk) {
  if (offset < kFirstOddInstructionOffset) {
    return send(CommandApdu(0x00, 0xB0, static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset), {}, chunk))
        .data;
  }
  // Beyond 32767 the offset no longer fits P1-P2: READ BINARY with the odd
  // instruction takes it in DO'54' and answers with the bytes in DO'53'.
  chunk = std::min(chunk, kMaxOddInstructionChunk);
  const int64_t le = chunk + 1 + static_cast<int64_t>(toAsn1Length(static_cast<size_t>(chunk)).size());
  const ResponseAPDU answer = send(CommandApdu(0x00, 0xB1, 0x00, 0x00, wrapDO(0x54, intToBytes(offset, true)), le));
  return unwrapDO(0x53, answer.data);
}

Bytes TagReader::selectFileAndRead(const Bytes& tag) {
  selectFile(tag);

  // Tag and length field, asked for in the short form every chip accepts.
  const Bytes headerData = readBinary(0, kFileHeaderLength);
  if (headerData.empty()) throw ZUDIvevaravIrarazError(Kind::CannotDecodeASN1Length);
  const ByteView lengthField = ByteView(headerData).subspan(1, std::min<size_t>(3, headerData.size() - 1));
  const auto [length, lengthSize] = asn1Length(lengthField);

  Bytes file(headerData.begin(), headerData.begin() + static_cast<std::ptrdiff_t>(lengthSize + 1));
  int64_t leftToRead = static_cast<int64_t>(length);
  int64_t readSoFar = static_cast<int64_t>(lengthSize + 1);
  log().debug("TagReader - Number of data bytes to read - %ld", {leftToRead});

  int64_t chunk = maxDataLengthToRead_;
  while (leftToRead > 0) {
    if (maxDataLengthToRead_ != 256 && leftToRead < maxDataLengthToRead_) chunk = leftToRead;
    if (progress_) {
      const float done = static_cast<float>(readSoFar) / static_cast<float>(leftToRead + readSoFar);
      progress_(static_cast<int>(done * 100.0f));
    }
    log().debug("TagReader - data bytes remaining: %ld, will read : %ld", {leftToRead, chunk});
    const Bytes data = readBinary(readSoFar, chunk);
    // The data itself stays out of the log.
    log().debug("TagReader - got resp - %s, sw1 : %hhu, sw2 : %hhu",
                {LogArgument::deferred([&] { return std::to_string(data.size()) + " bytes"; }), uint8_t{0x90}, uint8_t{0x00}});
    // A success without data would ask for the same bytes again without end.
    if (data.empty()) throw ZUDIvevaravIrarazError(Kind::UnexpectedError);
    file.insert(file.end(), data.begin(), data.end());
    leftToRead -= static_cast<int64_t>(data.size());
    readSoFar += static_cast<int64_t>(data.size());
    log().debug("TagReader - Amount of data left to read - %ld", {leftToRead});
  }
  return file;
}

}  // namespace Quellora
