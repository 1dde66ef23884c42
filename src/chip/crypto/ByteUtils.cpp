/*
 * Byte, hex, integer, padding and random helpers for the chip dialogue. Domain errors go through
 * refuse(), which throws ZUDIvevaravIrarazError::InvalidDataPassed, while a failing random source
 * throws UnexpectedError. The log-argument builders pass LogArgument::describing the data pointer,
 * the size and a plain formatting function.
 */
#include "chip/crypto/ByteUtils.h"

#include <openssl/rand.h>

#include <limits>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "platform/foundation/HexDigit.h"

namespace Quellora {

namespace {
constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

[[noreturn]] void refuse(const std::string& why) { throw ZUDIvevaravIrarazError::InvalidDataPassed(why); }

// Any character for which platform::hexDigitValue is negative is refused, so spaces or a "0x"
// prefix throw.
uint8_t hexDigit(char c) {
  const int value = platform::hexDigitValue(c);
  if (value < 0) refuse("not a hex digit");
  return static_cast<uint8_t>(value);
}
}  // namespace

std::string binToHexRep(ByteView bytes, bool asArray) {
  std::string text = asArray ? "[" : "";
  for (uint8_t b : bytes) {
    // The array form uses lower-case digits and the plain form upper-case, each from its own digit
    // table.
    if (asArray) {
      text += "0x";
      text += kLowerDigits[b >> 4];
      text += kLowerDigits[b & 0x0F];
      text += ", ";
    } else {
      text += kUpperDigits[b >> 4];
      text += kUpperDigits[b & 0x0F];
    }
  }
  if (asArray) text += "]";
  return text;
}

std::string binToHexRep(uint8_t byte) { return binToHexRep(ByteView(&byte, 1)); }

LogArgument hexArgument(ByteView bytes, bool asArray) {
  // Unary + turns each capture-less lambda into a plain function pointer.
  const auto hex = [](const void* data, size_t size) {
    return binToHexRep(ByteView(static_cast<const uint8_t*>(data), size));
  };
  const auto hexArray = [](const void* data, size_t size) {
    return binToHexRep(ByteView(static_cast<const uint8_t*>(data), size), true);
  };
  return LogArgument::describing(bytes.data(), bytes.size(), asArray ? +hexArray : +hex);
}

std::string decimalList(ByteView bytes) {
  std::string text = "[";
  for (size_t i = 0; i < bytes.size(); ++i) text += (i ? ", " : "") + std::to_string(bytes[i]);
  return text + "]";
}

LogArgument decimalArgument(ByteView bytes) {
  const auto decimal = [](const void* data, size_t size) {
    return decimalList(ByteView(static_cast<const uint8_t*>(data), size));
  };
  return LogArgument::describing(bytes.data(), bytes.size(), +decimal);
}

Bytes hexRepToBin(std::string_view hex) {
  Bytes bytes;
  bytes.reserve(hex.size() / 2 + 1);
  // Steps two digits at a time; with an odd length the last digit becomes a byte of its own, so
  // "ABC" gives AB 0C.
  for (size_t i = 0; i < hex.size(); i += 2) {
    if (i + 1 < hex.size()) {
      bytes.push_back(static_cast<uint8_t>(hexDigit(hex[i]) << 4 | hexDigit(hex[i + 1])));
    } else {
      bytes.push_back(hexDigit(hex[i]));
    }
  }
  return bytes;
}

Bytes intToBin(int64_t value, int pad) {
  // pad 2 allows 0 to 255 in one byte, any other pad 0 to 65535 in two; 300 with pad 4 gives 01
  // 2C.
  int64_t limit = pad == 2 ? 0xFF : 0xFFFF;
  if (value < 0 || value > limit) refuse("integer does not fit its digits");
  if (pad == 2) return {static_cast<uint8_t>(value)};
  return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
}

int64_t binToHex(uint8_t byte) { return byte; }

uint64_t binToHex(ByteView bytes) {
  if (bytes.empty()) refuse("no bytes to read an integer from");
  uint64_t value = 0;
  for (uint8_t b : bytes) {
    // Refuses before shifting once the top byte is in use, so a ninth significant byte throws
    // while leading 00 bytes do not.
    if (value > (std::numeric_limits<uint64_t>::max() >> 8)) refuse("integer too large");
    value = value << 8 | b;
  }
  return value;
}

int64_t binToInt(ByteView bytes) {
  uint64_t value = binToHex(bytes);
  // Values from 2^63 upward would turn negative in int64_t, so they are refused.
  if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) refuse("integer too large");
  return static_cast<int64_t>(value);
}

Bytes intToBytes(int64_t val, bool removePadding) {
  // Zero is returned first because the zero-stripping loop below would run past the eight bytes
  // when all of them are zero.
  if (val == 0) return {0x00};
  // A negative value is taken as its two's-complement bits, so -1 gives eight FF bytes, none of
  // them stripped.
  auto bits = static_cast<uint64_t>(val);
  Bytes bytes(8);
  for (int i = 7; i >= 0; --i) {
    bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(bits & 0xFF);
    bits >>= 8;
  }
  if (removePadding) {
    size_t zeros = 0;
    while (bytes[zeros] == 0) ++zeros;
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(zeros));
  }
  return bytes;
}

Bytes xorBytes(ByteView first, ByteView second) {
  // Only the length of first is used; extra bytes of second are ignored.
  if (second.size() < first.size()) refuse("xor operand too short");
  Bytes result(first.size());
  for (size_t i = 0; i < first.size(); ++i) result[i] = first[i] ^ second[i];
  return result;
}

Bytes generateRandomUInt8Array(size_t count) {
  Bytes bytes(count);
  for (size_t done = 0; done < count;) {
    // RAND_bytes takes an int count, so a larger request is split into chunks of at most INT_MAX.
    auto chunk = static_cast<int>(std::min<size_t>(count - done, std::numeric_limits<int>::max()));
    // A failing chunk throws, so a partly random array is never returned.
    if (RAND_bytes(bytes.data() + done, chunk) != 1) {
      throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::UnexpectedError);
    }
    done += static_cast<size_t>(chunk);
  }
  return bytes;
}

Bytes pad(ByteView bytes, size_t blockSize) {
  Bytes padded;
  // The reserve covers the worst case, a whole extra block when the input is already aligned.
  padded.reserve(bytes.size() + blockSize);
  padded.assign(bytes.begin(), bytes.end());
  padInPlace(padded, blockSize);
  return padded;
}

void padInPlace(Bytes& bytes, size_t blockSize) {
  if (blockSize == 0) refuse("block size must be positive");
  bytes.push_back(0x80);
  // Rounds up after the 80: 5 bytes with block 8 become 6, then 8; 8 bytes become 9, then 16.
  bytes.resize((bytes.size() + blockSize - 1) / blockSize * blockSize, 0x00);
}

Bytes unpad(ByteView bytes) {
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == 0x00) --end;
  if (end == 0) refuse("nothing to unpad");
  if (bytes[end - 1] == 0x80) return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end - 1));
  return Bytes(bytes.begin(), bytes.end());
}

Bytes oidToBytes(std::string_view oid, bool replaceTag) {
  // asn1EncodeOID puts the tag first, so replaceTag swaps only byte 0 and leaves an empty result
  // as it is.
  Bytes encoded = OpenSSLUtils::asn1EncodeOID(oid);
  if (replaceTag && !encoded.empty()) encoded[0] = 0x80;
  return encoded;
}

}  // namespace Quellora
