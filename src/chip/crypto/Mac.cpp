#include "chip/crypto/Mac.h"

#include "chip/base/ChipLogger.h"
#include "chip/crypto/BlockCiphers.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/OpenSSLUtils.h"

namespace Quellora {

namespace {
constexpr size_t kBlock = 8;
}  // namespace

Bytes mac(SecureMessagingSupportedAlgorithms algoName, const Bytes& key, const Bytes& msg) {
  if (algoName == SecureMessagingSupportedAlgorithms::DES) return desMAC(key, msg);
  return aesMAC(key, msg);
}

// Key halves are never logged, only their length.
Bytes desMAC(const Bytes& key, const Bytes& msg) {
  if (key.size() < 2 * kBlock) return {};
  const auto& log = ChipLogger::passportReader();
  const Bytes k1(key.begin(), key.begin() + kBlock);
  const Bytes k2(key.begin() + kBlock, key.begin() + 2 * kBlock);
  const Bytes zeros(kBlock, 0x00);

  log.debug("Calc mac");
  Bytes y = zeros;
  size_t blocks = msg.size() / kBlock;
  for (size_t i = 0; i < blocks; ++i) {
    auto start = msg.begin() + static_cast<std::ptrdiff_t>(i * kBlock);
    Bytes x(start, start + kBlock);
    log.debug("x%ld: %s", {i, hexArgument(x)});
    y = DESEncrypt(k1, x, y);
    if (y.empty()) return {};
    log.debug("y%ld: %s", {i, hexArgument(y)});
  }
  log.debug("y: %s", {hexArgument(y)});
  log.debug("bkey length: %ld", {k2.size()});
  log.debug("akey length: %ld", {k1.size()});
  Bytes b = DESDecrypt(k2, y, zeros, kCCOptionECBMode);
  if (b.empty()) return {};
  log.debug("b: %s", {hexArgument(b)});
  Bytes a = DESEncrypt(k1, b, zeros, kCCOptionECBMode);
  log.debug("a: %s", {hexArgument(a)});
  return a;
}

Bytes aesMAC(const Bytes& key, const Bytes& msg) { return OpenSSLUtils::generateAESCMAC(key, msg); }

}  // namespace Quellora
