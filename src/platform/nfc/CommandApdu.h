#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "quellora/Bytes.h"

namespace Quellora::platform {

// An ISO 7816-4 command APDU. The data field is absent when empty; the
// expected response length (Le) is -1 when there is none, 1 to 65536 otherwise
// (0 asks for whatever the tag has, like 256 in short form).
class CommandApdu {
 public:
  static constexpr int64_t kNoResponseExpected = -1;
  static constexpr int64_t kMaxExtendedLe = 65536;
  static constexpr size_t kMaxDataLength = 65535;

  // Short encoding when the data and Le fit it, extended otherwise. Throws
  // NFCReaderError readerErrorInvalidParameterLength for data above 65535
  // bytes or Le outside -1 ... 65536.
  CommandApdu(uint8_t instructionClass, uint8_t instructionCode, uint8_t p1Parameter, uint8_t p2Parameter,
              Bytes data, int64_t expectedResponseLength);

  // The command that `bytes` encode (cases 1 to 4, short or extended); none
  // when they are not exactly one well-formed command. The encoding is kept.
  static std::optional<CommandApdu> parse(std::span<const uint8_t> bytes);

  uint8_t instructionClass() const { return instructionClass_; }
  uint8_t instructionCode() const { return instructionCode_; }
  uint8_t p1Parameter() const { return p1Parameter_; }
  uint8_t p2Parameter() const { return p2Parameter_; }
  const Bytes& data() const { return data_; }
  bool hasData() const { return !data_.empty(); }
  int64_t expectedResponseLength() const { return expectedResponseLength_; }
  bool isExtended() const { return extended_; }

  // The command's bytes as sent to the tag.
  Bytes bytes() const;
  // Header, data length and Le; the data bytes themselves are left out.
  std::string description() const;

 private:
  CommandApdu(uint8_t instructionClass, uint8_t instructionCode, uint8_t p1Parameter, uint8_t p2Parameter,
              Bytes data, int64_t expectedResponseLength, bool extended);

  uint8_t instructionClass_;
  uint8_t instructionCode_;
  uint8_t p1Parameter_;
  uint8_t p2Parameter_;
  Bytes data_;
  int64_t expectedResponseLength_;
  bool extended_;
};

}  // namespace Quellora::platform
