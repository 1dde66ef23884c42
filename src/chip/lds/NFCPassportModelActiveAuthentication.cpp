// Active authentication of NFCPassportModel: the chip's answer to INTERNAL
// AUTHENTICATE checked with the DG15 key.

#include <optional>
#include <string>

#include "chip/base/ChipLogger.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/Hashes.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/lds/ActiveAuthenticationInfo.h"
#include "chip/lds/DataGroup14.h"
#include "chip/lds/DataGroup15.h"
#include "chip/lds/NFCPassportModel.h"

namespace Quellora {

namespace {
constexpr uint8_t kHeader = 0x6A;             // ISO/IEC 9796-2 scheme 1, partial recovery
constexpr uint8_t kImplicitSha1Trailer = 0xBC;
constexpr uint8_t kExplicitTrailer = 0xCC;  // preceded by the hash identifier

// The hash that a block's trailer selects. `name` is passed to calcHash, `length` is the digest
// size in bytes, and `trailerLength` is how many bytes to strip from the end: 1 for BC alone, 2
// for identifier plus CC.
struct TrailerHash {
  std::string name;
  size_t length;
  size_t trailerLength;
};

// The hash named by the block's trailer: BC alone, or an ISO/IEC 10118-3
// identifier followed by CC.
std::optional<TrailerHash> trailerHash(const Bytes& block) {
  // Guards `back()`. An empty recovered block names no hash.
  if (block.empty()) return std::nullopt;
  if (block.back() == kImplicitSha1Trailer) return TrailerHash{"SHA1", 20, 1};
  // The size check makes sure the identifier byte before CC exists before it is read.
  if (block.back() != kExplicitTrailer || block.size() < 2) return std::nullopt;
  switch (block[block.size() - 2]) {
    case 0x33: return TrailerHash{"SHA1", 20, 2};
    case 0x34: return TrailerHash{"SHA256", 32, 2};
    case 0x35: return TrailerHash{"SHA512", 64, 2};
    case 0x36: return TrailerHash{"SHA384", 48, 2};
    case 0x38: return TrailerHash{"SHA224", 28, 2};
    default: return std::nullopt;
  }
}
}  // namespace

// Stores the challenge and signature for later reading and clears the passed flag first, so every
// path that returns early, or finds neither an RSA nor an EC key in DG15, leaves Active
// Authentication as failed. When DG15 holds both keys, only the RSA key is tried.
void NFCPassportModel::verifyActiveAuthentication(const Bytes& challenge, const Bytes& signature) {
  activeAuthenticationChallenge_ = challenge;
  activeAuthenticationSignature_ = signature;
  const ChipLogger& log = ChipLogger::passportReader();
  log.debug("Active Authentication");
  log.debug("   challange - %s", {publicArgument(hexArgument(challenge))});
  log.debug("   signature - %s", {publicArgument(hexArgument(signature))});
  activeAuthenticationPassed_ = false;
  const auto* keys = dg15();
  // Without DG15 there is no key to check against, so the result stays false and nothing is
  // logged.
  if (keys == nullptr) return;
  if (keys->rsaPublicKey() != nullptr) {
    verifyRsaAnswer(keys->rsaPublicKey(), challenge, signature);
  } else if (keys->ecdsaPublicKey() != nullptr) {
    verifyEcAnswer(keys->ecdsaPublicKey(), challenge, signature);
  }
}

// The recovered block is header 6A, M1, hash(M1 || challenge), trailer.
void NFCPassportModel::verifyRsaAnswer(EVP_PKEY* key, const Bytes& challenge, const Bytes& signature) {
  const ChipLogger& log = ChipLogger::passportReader();
  try {
    // Recovers the signed block with the public key. Any exception thrown here or below is caught
    // at the end and leaves the flag false.
    Bytes block = OpenSSLUtils::decryptRSASignature(signature, key);
    auto hash = trailerHash(block);
    if (!hash) {
      log.error("Error identifying Active Authentication RSA message digest hash algorithm");
      return;
    }
    // trailerHash guarantees the block is at least trailerLength long, so this cannot underflow.
    // Example: a 128-byte block ending in BC gives withoutTrailer 127.
    size_t withoutTrailer = block.size() - hash->trailerLength;
    // Needs room for the header byte plus the whole digest. Without this check `digestAt` below
    // could underflow.
    if (withoutTrailer < hash->length + 1 || block.front() != kHeader) {
      log.error("Error verifying Active Authentication RSA signature - %s",
                {publicArgument("Invalid ISO/IEC 9796-2 block")});
      return;
    }
    // The digest is the `length` bytes just before the trailer. Example: 127 - 20 = 107, so M1 is
    // bytes 1 to 106 (106 bytes); it is empty when withoutTrailer is exactly length + 1.
    size_t digestAt = withoutTrailer - hash->length;
    Bytes message(block.begin() + 1, block.begin() + static_cast<std::ptrdiff_t>(digestAt));
    // The chip hashed M1 followed by the terminal's challenge, so the challenge is appended before
    // hashing.
    message.insert(message.end(), challenge.begin(), challenge.end());
    Bytes digest(block.begin() + static_cast<std::ptrdiff_t>(digestAt),
                 block.begin() + static_cast<std::ptrdiff_t>(withoutTrailer));
    if (calcHash(message, hash->name) == digest) {
      activeAuthenticationPassed_ = true;
      log.debug("Active Authentication (RSA) successful");
    } else {
      log.error("Error verifying Active Authentication RSA signature - Hash doesn't match");
    }
  } catch (const std::exception& error) {
    log.error("Error verifying Active Authentication RSA signature - %s", {publicArgument(error.what())});
  }
}

// A plain r || s signature over the challenge; the digest comes from DG14's
// active-authentication info, SHA-256 without one.
void NFCPassportModel::verifyEcAnswer(EVP_PKEY* key, const Bytes& challenge, const Bytes& signature) {
  // Stays empty when there is no DG14, when it has no ActiveAuthenticationInfo, or when that info
  // carries no algorithm OID. The first such info found decides.
  std::string digestType;
  if (const auto* securityInfos = dg14()) {
    for (const auto& info : securityInfos->securityInfos()) {
      if (const auto* aaInfo = dynamic_cast<const ActiveAuthenticationInfo*>(info.get())) {
        digestType = aaInfo->getSignatureAlgorithmOIDString().value_or("");
        break;
      }
    }
  }
  const ChipLogger& log = ChipLogger::passportReader();
  // A raw r || s signature must split into equal halves, so an odd length is rejected before
  // OpenSSL is called. Example: 64 bytes gives a 32-byte r and a 32-byte s.
  if (signature.size() % 2 == 0 && OpenSSLUtils::verifyECDSASignature(key, signature, challenge, digestType)) {
    activeAuthenticationPassed_ = true;
    log.debug("Active Authentication (ECDSA) successful");
  } else {
    log.error("Error verifying Active Authentication ECDSA signature");
  }
}

}  // namespace Quellora
