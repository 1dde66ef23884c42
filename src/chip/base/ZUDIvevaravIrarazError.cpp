/*
 * Builds chip-dialogue errors from a kind and an optional payload. Each factory fills only the
 * payload fields its kind uses and calls the two-argument constructor, which computes value() with
 * composeValue. The three-argument constructor gives Error the localized form of that value and
 * stores kind, payload and raw value. Kinds without a payload use the one-argument constructor, so
 * their value is their case name from caseName.
 */
#include "chip/base/ZUDIvevaravIrarazError.h"

#include <cinttypes>
#include <cstdio>

#include "chip/base/LocalizedErrorText.h"
#include "platform/foundation/ErrorDescription.h"

namespace Quellora {

namespace {
using Kind = ZUDIvevaravIrarazError::Kind;

// Upper-case hex, at least two digits.
std::string hexString(int64_t value) {
  // 24 bytes hold the 16 hex digits of any 64-bit value and the terminator; a negative input
  // prints its two's-complement bits, so -1 gives FFFFFFFFFFFFFFFF, while 6 gives 06.
  char text[24];
  std::snprintf(text, sizeof text, "%02" PRIX64, static_cast<uint64_t>(value));
  return text;
}
}  // namespace

// An all-default Payload makes the payload accessors return empty strings, zeros and
// DataGroupId::Unknown.
ZUDIvevaravIrarazError::ZUDIvevaravIrarazError(Kind kind) : ZUDIvevaravIrarazError(kind, Payload{}) {}

// payload is passed as an lvalue to both arguments, so composeValue reads it intact whatever order
// the arguments are evaluated in.
ZUDIvevaravIrarazError::ZUDIvevaravIrarazError(Kind kind, Payload payload)
    : ZUDIvevaravIrarazError(kind, payload, composeValue(kind, payload)) {}

// The key given to localizedErrorText is the same for every kind; value_ keeps the untranslated
// text that callers compare.
ZUDIvevaravIrarazError::ZUDIvevaravIrarazError(Kind kind, Payload payload, std::string value)
    : Error(localizedErrorText(value, "My error")),
      kind_(kind),
      payload_(std::move(payload)),
      value_(std::move(value)) {}

// sw1 and sw2 live only in the payload; value() is the text alone, so text "x" with 69 82 has
// value "x".
ZUDIvevaravIrarazError ZUDIvevaravIrarazError::ResponseError(std::string text, uint8_t sw1, uint8_t sw2) {
  Payload payload;
  payload.first = std::move(text);
  payload.sw1 = sw1;
  payload.sw2 = sw2;
  return {Kind::ResponseError, std::move(payload)};
}

// The tags are printed in hex, so expected 0x61 and actual 0x6A give "InvalidResponse in <getName
// text>. Expected: 61 Actual: 6A".
ZUDIvevaravIrarazError ZUDIvevaravIrarazError::InvalidResponse(DataGroupId dataGroupId, int64_t expectedTag,
                                                               int64_t actualTag) {
  Payload payload;
  payload.dataGroupId = dataGroupId;
  payload.expectedTag = expectedTag;
  payload.actualTag = actualTag;
  return {Kind::InvalidResponse, std::move(payload)};
}

ZUDIvevaravIrarazError ZUDIvevaravIrarazError::PACEError(std::string first, std::string second) {
  Payload payload;
  payload.first = std::move(first);
  payload.second = std::move(second);
  return {Kind::PACEError, std::move(payload)};
}

ZUDIvevaravIrarazError ZUDIvevaravIrarazError::InvalidDataPassed(std::string text) {
  Payload payload;
  payload.first = std::move(text);
  return {Kind::InvalidDataPassed, std::move(payload)};
}

ZUDIvevaravIrarazError ZUDIvevaravIrarazError::NotYetSupported(std::string text) {
  Payload payload;
  payload.first = std::move(text);
  return {Kind::NotYetSupported, std::move(payload)};
}

ZUDIvevaravIrarazError ZUDIvevaravIrarazError::Unknown(std::exception_ptr error) {
  Payload payload;
  payload.underlying = std::move(error);
  return {Kind::Unknown, std::move(payload)};
}

// Kinds without their own case fall to default and use their case name, so Kind::NoConnectedTag
// has the value "NoConnectedTag".
std::string ZUDIvevaravIrarazError::composeValue(Kind kind, const Payload& payload) {
  switch (kind) {
    case Kind::ResponseError: return payload.first;
    case Kind::InvalidResponse:
      return "InvalidResponse in " + getName(payload.dataGroupId) + ". Expected: " + hexString(payload.expectedTag) +
             " Actual: " + hexString(payload.actualTag);
    case Kind::PACEError: return "PACEError (" + payload.first + ") - " + payload.second;
    case Kind::InvalidDataPassed: return "Invalid data passed - " + payload.first;
    case Kind::NotYetSupported: return "Not yet supported - " + payload.first;
    case Kind::Unknown:
      // A null exception_ptr, as from Unknown(nullptr), keeps the bare prefix and does not ask the
      // platform for a description.
      if (!payload.underlying) return "Unknown error: ";
      return "Unknown error: " + platform::errorDescription(payload.underlying, "unknown error");
    default: return std::string(caseName(kind));
  }
}

// Each name is spelled exactly as its enumerator; the empty string after the switch covers values
// outside the enum.
std::string_view ZUDIvevaravIrarazError::caseName(Kind kind) {
  switch (kind) {
    case Kind::ResponseError: return "ResponseError";
    case Kind::InvalidResponse: return "InvalidResponse";
    case Kind::PACEError: return "PACEError";
    case Kind::InvalidDataPassed: return "InvalidDataPassed";
    case Kind::NotYetSupported: return "NotYetSupported";
    case Kind::Unknown: return "Unknown";
    case Kind::UnexpectedError: return "UnexpectedError";
    case Kind::NFCNotSupported: return "NFCNotSupported";
    case Kind::NoConnectedTag: return "NoConnectedTag";
    case Kind::D087Malformed: return "D087Malformed";
    case Kind::InvalidResponseChecksum: return "InvalidResponseChecksum";
    case Kind::MissingMandatoryFields: return "MissingMandatoryFields";
    case Kind::CannotDecodeASN1Length: return "CannotDecodeASN1Length";
    case Kind::InvalidASN1Value: return "InvalidASN1Value";
    case Kind::UnableToProtectAPDU: return "UnableToProtectAPDU";
    case Kind::UnableToUnprotectAPDU: return "UnableToUnprotectAPDU";
    case Kind::UnsupportedDataGroup: return "UnsupportedDataGroup";
    case Kind::DataGroupNotRead: return "DataGroupNotRead";
    case Kind::UnknownTag: return "UnknownTag";
    case Kind::UnknownImageFormat: return "UnknownImageFormat";
    case Kind::NotImplemented: return "NotImplemented";
    case Kind::TagNotValid: return "TagNotValid";
    case Kind::ConnectionError: return "ConnectionError";
    case Kind::UserCanceled: return "UserCanceled";
    case Kind::InvalidMRZKey: return "InvalidMRZKey";
    case Kind::MoreThanOneTagFound: return "MoreThanOneTagFound";
    case Kind::InvalidHashAlgorithmSpecified: return "InvalidHashAlgorithmSpecified";
    case Kind::UnsupportedCipherAlgorithm: return "UnsupportedCipherAlgorithm";
    case Kind::UnsupportedMappingType: return "UnsupportedMappingType";
    case Kind::ChipAuthenticationFailed: return "ChipAuthenticationFailed";
  }
  return "";
}

}  // namespace Quellora
