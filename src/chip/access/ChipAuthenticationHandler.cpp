/*
 * Runs chip authentication against the static public keys listed in DG14. Each key is tried in
 * turn, with its protocol OID taken from the matching ChipAuthenticationInfo or inferred from the
 * key's own OID. For one key, doCA makes an ephemeral key pair on the chip key's domain and sends
 * its public part with sendPublicKey. It then agrees a shared secret and hands it to
 * restartSecureMessaging, which installs new session keys on the shared tag reader. The AES path
 * queues the chained GENERAL AUTHENTICATE segments in gaSegments_, and handleGeneralAuthentication
 * drains them.
 */
#include "chip/access/ChipAuthenticationHandler.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>

#include "chip/access/KeyPairGeneration.h"
#include "chip/base/ChipLogger.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/SecureMessagingSessionKeyGenerator.h"
#include "chip/crypto/TlvUtils.h"
#include "chip/lds/SecurityInfo.h"

namespace Quellora {

namespace {
using SMSMode = SecureMessagingSessionKeyGenerator::SMSMode;

// rfind from position 0 can only match at index 0, so this is a prefix test that never scans past
// the start.
bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }
}  // namespace

ChipAuthenticationHandler::ChipAuthenticationHandler(const DataGroup14& dg14, std::shared_ptr<TagReader> tagReader)
    : tagReader_(std::move(tagReader)) {
  for (const auto& info : dg14.securityInfos()) {
    if (auto protocol = std::dynamic_pointer_cast<ChipAuthenticationInfo>(info)) {
      // Protocol infos are keyed by key id; a later info with the same id replaces the earlier
      // one.
      chipAuthInfos_[protocol->getKeyId()] = protocol;
    } else if (auto key = std::dynamic_pointer_cast<ChipAuthenticationPublicKeyInfo>(info)) {
      chipAuthPublicKeyInfos_.push_back(key);
    }
  }
  // Support depends on public keys alone: a DG14 with protocol infos but no public key counts as
  // unsupported.
  isChipAuthenticationSupported_ = !chipAuthPublicKeyInfos_.empty();
}

void ChipAuthenticationHandler::doChipAuthentication() {
  ChipLogger::chipAuth().info("Performing Chip Authentication - number of public keys found - %ld",
                              {publicArgument(static_cast<int64_t>(chipAuthPublicKeyInfos_.size()))});
  if (!isChipAuthenticationSupported_) throw ZUDIvevaravIrarazError::NotYetSupported("ChipAuthentication not supported");
  // A key that throws or yields no protocol does not end the loop; the first key that completes
  // returns at once.
  for (const auto& key : chipAuthPublicKeyInfos_) {
    try {
      if (doChipAuthentication(*key)) return;
    } catch (const std::exception&) {
      // The next key is tried on whatever session the reader holds.
    }
  }
  throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::ChipAuthenticationFailed);
}

bool ChipAuthenticationHandler::doChipAuthentication(const ChipAuthenticationPublicKeyInfo& with) {
  // A key whose id has a ChipAuthenticationInfo uses that info's OID; a key without one falls back
  // to inferOID.
  auto found = chipAuthInfos_.find(with.getKeyId());
  std::optional<std::string> oid;
  if (found != chipAuthInfos_.end()) {
    oid = found->second->oid();
  } else {
    oid = inferOID(with.oid());
  }
  if (!oid) return false;
  doCA(with.keyId(), *oid, with.pubKey());
  return true;
}

std::optional<std::string> ChipAuthenticationHandler::inferOID(const std::string& fromPublicKeyOID) {
  const ChipLogger& log = ChipLogger::chipAuth();
  // Only these two public-key OIDs are mapped, each to its 3DES protocol; any other gives nullopt,
  // so the caller skips the key.
  if (fromPublicKeyOID == SecurityInfo::ID_PK_ECDH_OID) {
    log.error("No ChipAuthenticationInfo - guessing its id-CA-ECDH-3DES-CBC-CBC");
    return std::string(SecurityInfo::ID_CA_ECDH_3DES_CBC_CBC_OID);
  }
  if (fromPublicKeyOID == SecurityInfo::ID_PK_DH_OID) {
    log.error("No ChipAuthenticationInfo - guessing its id-CA-DH-3DES-CBC-CBC");
    return std::string(SecurityInfo::ID_CA_DH_3DES_CBC_CBC_OID);
  }
  log.error("No ChipAuthenticationInfo and unsupported ChipAuthenticationPublicKeyInfo public key OID %s",
            {publicArgument(fromPublicKeyOID)});
  return std::nullopt;
}

void ChipAuthenticationHandler::doCA(std::optional<int64_t> keyId, const std::string& encryptionDetailsOID,
                                     EVP_PKEY* publicKey) {
  // The chip's static key serves as the domain, so the ephemeral pair lies on the same curve or
  // group and the key agreement can combine them.
  KeyHandle ephemeralKeyPair = generateKeyPair(publicKey);
  if (!ephemeralKeyPair) {
    throw ZUDIvevaravIrarazError::InvalidDataPassed("Unable to generate a key pair on the chip key's domain");
  }
  // The key goes out before the session is replaced, so these commands still travel under the
  // current secure messaging.
  sendPublicKey(encryptionDetailsOID, keyId, ephemeralKeyPair.get());
  ChipLogger::chipAuth().debug("Public Key successfully sent to passport!");
  // Combines our ephemeral private key with the chip's static public key; the chip can form the
  // same value from the public key just sent.
  Bytes sharedSecret = OpenSSLUtils::computeSharedSecret(ephemeralKeyPair.get(), publicKey);
  restartSecureMessaging(encryptionDetailsOID, sharedSecret);
  OPENSSL_cleanse(sharedSecret.data(), sharedSecret.size());
}

void ChipAuthenticationHandler::sendPublicKey(const std::string& oid, std::optional<int64_t> keyId,
                                              EVP_PKEY* pcdPublicKey) {
  const std::string cipherAlg = ChipAuthenticationInfo::toCipherAlgorithm(oid);
  std::optional<Bytes> keyData = OpenSSLUtils::getPublicKeyData(pcdPublicKey);
  // This is checked before the reader test, so a key without data throws even when there is no
  // reader.
  if (!keyData || keyData->empty()) {
    throw ZUDIvevaravIrarazError::InvalidDataPassed("Unable to get public key data from public key");
  }
  // Without a reader, nothing is sent and no error is raised.
  if (!tagReader_) return;
  if (startsWith(cipherAlg, "DESede")) {
    std::optional<Bytes> idData;
    // The 0x84 key id object is added only when DG14 gave a key id.
    if (keyId) idData = wrapDO(0x84, intToBytes(*keyId, true));
    tagReader_->sendMSEKAT(wrapDO(0x91, *keyData), idData);
  } else if (startsWith(cipherAlg, "AES")) {
    tagReader_->sendMSESetATIntAuth(oid, keyId);
    // The whole 0x80 object is split, not the raw key. With 224-byte segments, a 300-byte object
    // goes out as 224 and then 76 bytes.
    gaSegments_ = chunk(wrapDO(0x80, *keyData), COMMAND_CHAINING_CHUNK_SIZE);
    handleGeneralAuthentication();
  }
}

void ChipAuthenticationHandler::handleGeneralAuthentication() {
  while (!gaSegments_.empty()) {
    Bytes segment = std::move(gaSegments_.front());
    gaSegments_.erase(gaSegments_.begin());
    // Segments leave from the front in order; the last flag is true only once the queue is empty,
    // so only the final segment carries it.
    tagReader_->sendGeneralAuthenticate(segment, 256, gaSegments_.empty());
  }
}

void ChipAuthenticationHandler::restartSecureMessaging(const std::string& oid, const Bytes& sharedSecret) {
  const std::string cipherAlg = ChipAuthenticationInfo::toCipherAlgorithm(oid);
  const int keyLength = ChipAuthenticationInfo::toKeyLength(oid);
  SecureMessagingSessionKeyGenerator generator;
  Bytes ksEnc = generator.deriveKey(sharedSecret, cipherAlg, keyLength, SMSMode::ENC_MODE);
  Bytes ksMac = generator.deriveKey(sharedSecret, cipherAlg, keyLength, SMSMode::MAC_MODE);
  const Bytes ssc(8, 0x00);
  SecureMessagingSupportedAlgorithms family;
  // Any cipher name not starting with DESede is treated as AES here.
  if (startsWith(cipherAlg, "DESede")) {
    ChipLogger::chipAuth().info("Restarting secure messaging using DESede encryption");
    family = SecureMessagingSupportedAlgorithms::DES;
  } else {
    ChipLogger::chipAuth().info("Restarting secure messaging using AES encryption");
    family = SecureMessagingSupportedAlgorithms::AES;
  }
  // The new session is installed only when a reader exists; doCA still wipes the secret either
  // way.
  if (tagReader_) tagReader_->setSecureMessaging(std::make_shared<SecureMessaging>(family, ksEnc, ksMac, ssc));
}

std::vector<Bytes> ChipAuthenticationHandler::chunk(const Bytes& data, size_t segmentSize) {
  std::vector<Bytes> segments;
  // A zero segment size returns no segments rather than looping forever; empty data also gives an
  // empty list.
  if (segmentSize == 0) return segments;
  for (size_t offset = 0; offset < data.size(); offset += segmentSize) {
    // The final segment is the short one: 500 bytes in 224-byte segments give 224, 224 and 52.
    const size_t end = std::min(data.size(), offset + segmentSize);
    segments.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(offset),
                          data.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return segments;
}

// This virtual hook lets subclasses supply the ephemeral pair; the default makes one with
// generateKeyPairOnDomain.
KeyHandle ChipAuthenticationHandler::generateKeyPair(EVP_PKEY* domain) { return generateKeyPairOnDomain(domain); }

}  // namespace Quellora
