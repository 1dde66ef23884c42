/*
 * Builds, parses and serializes ISO 7816-4 command APDUs. Both constructors end in the private
 * one, which checks the data and Le ranges. The public constructor then picks the short or
 * extended form from the sizes, while parse() keeps the form the bytes used. bytes() writes the
 * fields back in the form that was stored.
 */
#include "platform/nfc/CommandApdu.h"

#include <cstdio>
#include <utility>

#include "platform/nfc/NFCReaderError.h"

namespace Quellora::platform {

namespace {

constexpr size_t kHeaderSize = 4;

size_t readTwoBytes(std::span<const uint8_t> bytes, size_t at) {
  return (static_cast<size_t>(bytes[at]) << 8) | bytes[at + 1];
}

void appendTwoBytes(Bytes& out, size_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

}  // namespace

CommandApdu::CommandApdu(uint8_t instructionClass, uint8_t instructionCode, uint8_t p1Parameter,
                         uint8_t p2Parameter, Bytes data, int64_t expectedResponseLength)
    : CommandApdu(instructionClass, instructionCode, p1Parameter, p2Parameter, std::move(data),
                  expectedResponseLength, false) {
  // Runs only after the range check has passed. For example, 300 data bytes or Le 257 give the
  // extended form, while Le 256 with 200 bytes stays short and is written as Le 00.
  extended_ = data_.size() > 255 || expectedResponseLength_ > 256;
}

CommandApdu::CommandApdu(uint8_t instructionClass, uint8_t instructionCode, uint8_t p1Parameter,
                         uint8_t p2Parameter, Bytes data, int64_t expectedResponseLength, bool extended)
    : instructionClass_(instructionClass),
      instructionCode_(instructionCode),
      p1Parameter_(p1Parameter),
      p2Parameter_(p2Parameter),
      data_(std::move(data)),
      expectedResponseLength_(expectedResponseLength),
      extended_(extended) {
  if (data_.size() > kMaxDataLength || expectedResponseLength_ < kNoResponseExpected ||
      expectedResponseLength_ > kMaxExtendedLe) {
    throw NFCReaderError(NFCReaderError::Code::readerErrorInvalidParameterLength);
  }
}

std::optional<CommandApdu> CommandApdu::parse(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  auto make = [&](size_t dataStart, size_t dataLength, int64_t le, bool extended) {
    auto data = bytes.subspan(dataStart, dataLength);
    return CommandApdu(bytes[0], bytes[1], bytes[2], bytes[3], Bytes(data.begin(), data.end()), le, extended);
  };
  const size_t size = bytes.size();
  if (size == kHeaderSize) return make(kHeaderSize, 0, kNoResponseExpected, false);
  const size_t b4 = bytes[4];
  // A single byte after the header is a short Le, where 00 stands for 256.
  if (size == 5) return make(kHeaderSize, 0, b4 == 0 ? 256 : static_cast<int64_t>(b4), false);
  // A nonzero fifth byte is a short Lc. With Lc 2, seven bytes hold data only and eight bytes add
  // a trailing Le byte; any other size is rejected.
  if (b4 != 0) {
    if (size == 5 + b4) return make(5, b4, kNoResponseExpected, false);
    if (size == 6 + b4) {
      const size_t le = bytes[5 + b4];
      return make(5, b4, le == 0 ? 256 : static_cast<int64_t>(le), false);
    }
    return std::nullopt;
  }
  // A zero fifth byte starts the extended form, and six bytes cannot hold it.
  if (size < 7) return std::nullopt;
  const size_t first = readTwoBytes(bytes, 5);
  // Seven bytes are 00 followed by a two-byte Le, where 00 00 means 65536.
  if (size == 7) return make(kHeaderSize, 0, first == 0 ? kMaxExtendedLe : static_cast<int64_t>(first), true);
  // With more than seven bytes the two bytes are an extended Lc, and an Lc of zero is rejected.
  if (first == 0) return std::nullopt;
  if (size == 7 + first) return make(7, first, kNoResponseExpected, true);
  if (size == 9 + first) {
    const size_t le = readTwoBytes(bytes, 7 + first);
    return make(7, first, le == 0 ? kMaxExtendedLe : static_cast<int64_t>(le), true);
  }
  return std::nullopt;
}

Bytes CommandApdu::bytes() const {
  Bytes out{instructionClass_, instructionCode_, p1Parameter_, p2Parameter_};
  const bool hasLe = expectedResponseLength_ != kNoResponseExpected;
  // Le 256 (short) and 65536 (extended) are written as zeros, like Le 0.
  const size_t le = static_cast<size_t>(hasLe ? expectedResponseLength_ : 0);
  if (!extended_) {
    if (hasData()) {
      out.push_back(static_cast<uint8_t>(data_.size()));
      out.insert(out.end(), data_.begin(), data_.end());
    }
    if (hasLe) out.push_back(static_cast<uint8_t>(le));
    return out;
  }
  if (hasData()) {
    out.push_back(0x00);
    appendTwoBytes(out, data_.size());
    out.insert(out.end(), data_.begin(), data_.end());
  }
  if (hasLe) {
    // An extended Le alone needs the 00 marker, which the data case has already written before Lc.
    // For example, 300 data bytes with Le 65536 give the header, 00 01 2C, the data, then 00 00.
    if (!hasData()) out.push_back(0x00);
    appendTwoBytes(out, le & 0xFFFF);
  }
  return out;
}

std::string CommandApdu::description() const {
  // Data is at most 65535 bytes, so the text stays under 70 characters, within the 96-byte buffer.
  char text[96];
  std::snprintf(text, sizeof text, "CLA %02X INS %02X P1 %02X P2 %02X, data %zu bytes, Le %lld%s", instructionClass_,
                instructionCode_, p1Parameter_, p2Parameter_, data_.size(),
                static_cast<long long>(expectedResponseLength_), extended_ ? ", extended" : "");
  return text;
}

}  // namespace Quellora::platform
