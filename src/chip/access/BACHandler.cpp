/*
 * Runs Basic Access Control with a chip. The MRZ key is hashed into a seed from which Kenc and
 * Kmac are derived; MUTUAL AUTHENTICATE is then built from the chip's challenge and fresh randoms.
 * After the answer is checked, session keys and a send sequence counter are derived and installed
 * on the tag reader as 3DES secure messaging. authentication stores RND.IFD and K.IFD for
 * sessionKeys, so the two must run in that order.
 */
#include "chip/access/BACHandler.h"

#include <openssl/crypto.h>

#include "chip/base/ChipLogger.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/BlockCiphers.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/Hashes.h"
#include "chip/crypto/Mac.h"
#include "chip/crypto/SecureMessagingSessionKeyGenerator.h"
#include "chip/crypto/SessionCrypto.h"

namespace Quellora {

namespace {

using SMSMode = SecureMessagingSessionKeyGenerator::SMSMode;

// The answer is E.ICC (32 bytes) followed by M.ICC (8 bytes).
constexpr size_t kAnswerLength = 40;
// All BAC encryption here is CBC from an all-zero IV.
const Bytes kZeroIv(8, 0x00);

Bytes concat(std::initializer_list<const Bytes*> parts) {
  Bytes joined;
  for (const Bytes* part : parts) joined.insert(joined.end(), part->begin(), part->end());
  return joined;
}

// Callers must pass from <= to <= bytes.size().
Bytes slice(const Bytes& bytes, size_t from, size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

bool sameBytes(const Bytes& a, const Bytes& b) {
  // Unequal lengths return false at once; otherwise CRYPTO_memcmp takes the same time wherever the
  // first differing byte lies.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// OPENSSL_cleanse zeroes the bytes in a way the compiler does not remove; the size stays the same.
void wipe(Bytes& bytes) { OPENSSL_cleanse(bytes.data(), bytes.size()); }

}  // namespace

BACHandler::BACHandler() = default;

BACHandler::BACHandler(std::shared_ptr<TagReader> tagReader) : tagReader_(std::move(tagReader)) {}

// Zeroes the derived access keys and K.IFD when the handler goes.
BACHandler::~BACHandler() {
  wipe(ksenc_);
  wipe(ksmac_);
  wipe(kifd_);
}

// Through the run's contexts, or the one-shot wrappers (which log the failure) when the keys do not fit them.
Bytes BACHandler::encrypt(const Bytes& message) const {
  // crypto_ is null before keys are derived and after a run has installed its session keys.
  return crypto_ ? crypto_->encrypt(message, kZeroIv) : tripleDESEncrypt(ksenc_, message, kZeroIv);
}

Bytes BACHandler::decrypt(const Bytes& message) const {
  return crypto_ ? crypto_->decrypt(message, kZeroIv) : tripleDESDecrypt(ksenc_, message, kZeroIv);
}

Bytes BACHandler::checksum(const Bytes& message) const {
  return crypto_ ? crypto_->mac(message) : mac(SecureMessagingSupportedAlgorithms::DES, ksmac_, message);
}

void BACHandler::performBACAndGetSessionKeys(const std::string& mrzKey) {
  if (!tagReader_) throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::NoConnectedTag);
  const ChipLogger& log = ChipLogger::bac();
  log.debug("BACHandler - deriving Document Basic Access Keys");
  deriveDocumentBasicAccessKeys(mrzKey);

  // Clears any earlier secure messaging so that GET CHALLENGE is sent in plain.
  tagReader_->setSecureMessaging(nullptr);
  log.debug("BACHandler - Getting initial challenge");
  ResponseAPDU challenge = tagReader_->getChallenge();
  // Only the length is logged, and only when the line is actually written, so the challenge bytes
  // never reach the log.
  log.debug("DATA - %s", {publicArgument(LogArgument::deferred([&] { return std::to_string(challenge.data.size()) + " bytes"; }))});

  log.debug("BACHandler - Doing mutual authentication");
  ResponseAPDU answer = tagReader_->doMutualAuthentication(authentication(challenge.data));
  log.debug("DATA - %s", {publicArgument(LogArgument::deferred([&] { return std::to_string(answer.data.size()) + " bytes"; }))});
  // An empty answer is taken to mean the chip rejected keys derived from this MRZ key.
  if (answer.data.empty()) throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::InvalidMRZKey);

  auto [ksEnc, ksMac, ssc] = sessionKeys(answer.data);
  // Drops the per-run contexts under Kenc and Kmac, since the session keys take over from here.
  crypto_.reset();
  tagReader_->setSecureMessaging(
      std::make_shared<SecureMessaging>(SecureMessagingSupportedAlgorithms::DES, ksEnc, ksMac, ssc));
  // The local session-key buffers are zeroed once they have been handed to the secure messaging
  // object.
  wipe(ksEnc);
  wipe(ksMac);
  log.debug("BACHandler - complete");
}

std::pair<Bytes, Bytes> BACHandler::deriveDocumentBasicAccessKeys(const std::string& mrz) {
  Bytes kseed = generateInitialKseed(mrz);
  ChipLogger::bac().debug("Calculate the Basic Access Keys (Kenc and Kmac) using TR-SAC 1.01, 4.2");
  SecureMessagingSessionKeyGenerator generator;
  ksenc_ = generator.deriveKey(kseed, SMSMode::ENC_MODE);
  ksmac_ = generator.deriveKey(kseed, SMSMode::MAC_MODE);
  wipe(kseed);
  // Built once here; encrypt, decrypt and checksum reuse these contexts for the rest of the run.
  crypto_ = SessionCrypto::make(SecureMessagingSupportedAlgorithms::DES, ksenc_, ksmac_);
  return {ksenc_, ksmac_};
}

Bytes BACHandler::generateInitialKseed(const std::string& kmrz) {
  const ChipLogger& log = ChipLogger::bac();
  log.debug("Calculate the SHA-1 hash of MRZ_information");
  Bytes digest = calcSHA1Hash(Bytes(kmrz.begin(), kmrz.end()));
  log.debug("Take the most significant 16 bytes to form the Kseed");
  // SHA-1 gives 20 bytes, and the first 16 of them form Kseed.
  return slice(digest, 0, 16);
}

Bytes BACHandler::authentication(const Bytes& rnd_icc) {
  const ChipLogger& log = ChipLogger::bac();
  // Kept because the SSC later needs its last four bytes.
  rnd_icc_ = rnd_icc;
  log.debug("Generate an 8 byte random and a 16 byte random");
  Bytes rndIfd = generateRandomUInt8Array(8);
  Bytes kIfd = generateRandomUInt8Array(16);
  log.debug("Concatenate RND.IFD, RND.ICC and Kifd");
  // With an 8-byte challenge, S is 8 + 8 + 16 = 32 bytes, so E.IFD is 32 bytes and, with the
  // 8-byte MAC, the command data is 40 bytes.
  Bytes s = concat({&rndIfd, &rnd_icc, &kIfd});
  log.debug("Encrypt S with TDES key Kenc as calculated in Appendix 5.2");
  Bytes eIfd = encrypt(s);
  wipe(s);
  log.debug("Compute MAC over eifd with TDES key Kmac as calculated in-Appendix 5.2");
  // Padded to a multiple of 8 bytes before the retail MAC is taken.
  Bytes mIfd = checksum(pad(eIfd, 8));
  log.debug("Construct command data for MUTUAL AUTHENTICATE");
  Bytes cmdData = concat({&eIfd, &mIfd});
  rnd_ifd_ = std::move(rndIfd);
  kifd_ = std::move(kIfd);
  return cmdData;
}

std::tuple<Bytes, Bytes, Bytes> BACHandler::sessionKeys(const Bytes& data) {
  const ChipLogger& log = ChipLogger::bac();
  log.debug("Decrypt and verify received data and compare received RND.IFD with generated RND.IFD %s",
            {publicArgument(LogArgument::deferred([&] { return std::to_string(rnd_ifd_.size()) + " bytes"; }))});
  // Longer answers are accepted, but only their first 40 bytes are read.
  if (data.size() < kAnswerLength) {
    throw ZUDIvevaravIrarazError::InvalidDataPassed("BAC answer of " + std::to_string(data.size()) +
                                                    " bytes, 40 expected");
  }
  Bytes eIcc = slice(data, 0, 32);
  Bytes mIcc = slice(data, 32, 40);
  // The MAC is checked before anything is decrypted, so an answer whose MAC fails is never
  // decrypted.
  if (!sameBytes(mIcc, checksum(pad(eIcc, 8)))) {
    throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::InvalidResponseChecksum);
  }
  Bytes r = decrypt(eIcc);
  // The plaintext is RND.ICC || RND.IFD || K.ICC, so bytes 8 to 16 must echo the RND.IFD that was
  // sent.
  if (r.size() != 32 || !sameBytes(slice(r, 8, 16), rnd_ifd_)) {
    throw ZUDIvevaravIrarazError::InvalidDataPassed("BAC answer does not return RND.IFD");
  }
  Bytes kIcc = slice(r, 16, 32);
  log.debug("Calculate XOR of Kifd and Kicc");
  // The seed is K.IFD XOR K.ICC, so it depends on the key halves from both sides.
  Bytes seed = xorBytes(kifd_, kIcc);
  wipe(r);
  wipe(kIcc);
  log.debug("Calculate Session Keys (KSenc and KSmac) using Appendix 5.1");
  SecureMessagingSessionKeyGenerator generator;
  Bytes ksEnc = generator.deriveKey(seed, SMSMode::ENC_MODE);
  Bytes ksMac = generator.deriveKey(seed, SMSMode::MAC_MODE);
  wipe(seed);
  log.debug("Calculate Send Sequence Counter");
  if (rnd_icc_.size() < 4 || rnd_ifd_.size() < 4) {
    throw ZUDIvevaravIrarazError::InvalidDataPassed("BAC challenge shorter than 4 bytes");
  }
  // The SSC is the last four bytes of RND.ICC followed by the last four of RND.IFD; for example,
  // ...11223344 and ...AABBCCDD give 11223344AABBCCDD.
  Bytes ssc(rnd_icc_.end() - 4, rnd_icc_.end());
  ssc.insert(ssc.end(), rnd_ifd_.end() - 4, rnd_ifd_.end());
  return {std::move(ksEnc), std::move(ksMac), std::move(ssc)};
}

}  // namespace Quellora
