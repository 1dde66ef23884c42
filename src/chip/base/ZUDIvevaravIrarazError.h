#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "chip/base/DataGroupId.h"
#include "quellora/Error.h"

namespace Quellora {

// Failures of the chip dialogue: transport, status words, secure messaging,
// access control, data-group reading. what() is the localized description.
class ZUDIvevaravIrarazError : public Error {
 public:
  enum class Kind {
    ResponseError,
    InvalidResponse,
    PACEError,
    InvalidDataPassed,
    NotYetSupported,
    Unknown,
    UnexpectedError,
    NFCNotSupported,
    NoConnectedTag,
    D087Malformed,
    InvalidResponseChecksum,
    MissingMandatoryFields,
    CannotDecodeASN1Length,
    InvalidASN1Value,
    UnableToProtectAPDU,
    UnableToUnprotectAPDU,
    UnsupportedDataGroup,
    DataGroupNotRead,
    UnknownTag,
    UnknownImageFormat,
    NotImplemented,
    TagNotValid,
    ConnectionError,
    UserCanceled,
    InvalidMRZKey,
    MoreThanOneTagFound,
    InvalidHashAlgorithmSpecified,
    UnsupportedCipherAlgorithm,
    UnsupportedMappingType,
    ChipAuthenticationFailed,
  };

  // A case without payload (a payload case made this way carries empty values).
  explicit ZUDIvevaravIrarazError(Kind kind);

  static ZUDIvevaravIrarazError ResponseError(std::string text, uint8_t sw1, uint8_t sw2);
  static ZUDIvevaravIrarazError InvalidResponse(DataGroupId dataGroupId, int64_t expectedTag, int64_t actualTag);
  static ZUDIvevaravIrarazError PACEError(std::string first, std::string second);
  static ZUDIvevaravIrarazError InvalidDataPassed(std::string text);
  static ZUDIvevaravIrarazError NotYetSupported(std::string text);
  static ZUDIvevaravIrarazError Unknown(std::exception_ptr error);

  Kind kind() const { return kind_; }
  // The error's own text, which callers compare to choose retries.
  const std::string& value() const { return value_; }
  // The host translation of value(), or value() itself.
  std::string errorDescription() const { return what(); }

  // Payloads: the text of ResponseError, PACEError (first), InvalidDataPassed, NotYetSupported.
  const std::string& text() const { return payload_.first; }
  const std::string& secondText() const { return payload_.second; }
  uint8_t sw1() const { return payload_.sw1; }
  uint8_t sw2() const { return payload_.sw2; }
  DataGroupId dataGroupId() const { return payload_.dataGroupId; }
  int64_t expectedTag() const { return payload_.expectedTag; }
  int64_t actualTag() const { return payload_.actualTag; }
  const std::exception_ptr& underlyingError() const { return payload_.underlying; }

  static std::string_view caseName(Kind kind);

 private:
  struct Payload {
    std::string first;
    std::string second;
    uint8_t sw1 = 0;
    uint8_t sw2 = 0;
    DataGroupId dataGroupId = DataGroupId::Unknown;
    int64_t expectedTag = 0;
    int64_t actualTag = 0;
    std::exception_ptr underlying;
  };

  ZUDIvevaravIrarazError(Kind kind, Payload payload);
  ZUDIvevaravIrarazError(Kind kind, Payload payload, std::string value);
  static std::string composeValue(Kind kind, const Payload& payload);

  Kind kind_;
  Payload payload_;
  std::string value_;
};

}  // namespace Quellora
