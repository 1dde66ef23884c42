/*
 * Performs PACE with the MRZ key over the tag reader and installs the resulting secure messaging
 * session. doPACE copies the protocol parameters from the CardAccess PACE info into members,
 * derives the PACE key, and selects the protocol with MSE:Set AT. It then runs the steps in fixed
 * order: the encrypted nonce, doStep2 on that nonce, the ephemeral key exchange, and the key
 * agreement with mutual authentication tokens. Each step reads members that doPACE set earlier, so
 * the steps cannot run alone. A session is installed only after every step has passed.
 */
#include "chip/access/PACEHandler.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "chip/access/KeyPairGeneration.h"
#include "chip/base/ChipLogger.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/BerTlvRecord.h"
#include "chip/crypto/BlockCiphers.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/Hashes.h"
#include "chip/crypto/Mac.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/SecureMessagingSessionKeyGenerator.h"
#include "chip/crypto/SessionCrypto.h"
#include "chip/crypto/TlvUtils.h"

namespace Quellora {

namespace {

using SMSMode = SecureMessagingSessionKeyGenerator::SMSMode;

// Tags of the GENERAL AUTHENTICATE data objects: terminal key, chip key, terminal token and chip
// token.
constexpr uint8_t kTerminalKeyTag = 0x83;
constexpr uint8_t kChipKeyTag = 0x84;
constexpr uint8_t kTerminalTokenTag = 0x85;
constexpr uint8_t kChipTokenTag = 0x86;
// Tokens are cut to this length and compared over it.
constexpr size_t kTokenLength = 8;

// The nonce, shared secret and session keys reach the log only through this length text.
std::string sizeText(const Bytes& bytes) { return std::to_string(bytes.size()) + " bytes"; }

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

PACEHandler::PACEHandler(const CardAccess& cardAccess, std::shared_ptr<TagReader> tagReader)
    : tagReader_(std::move(tagReader)), paceInfo_(cardAccess.paceInfo()) {
  // A CardAccess without PACE info throws here, and ChipReadingSequence treats that as a PACE
  // failure.
  if (!paceInfo_) throw ZUDIvevaravIrarazError::NotYetSupported("PACE not supported");
  isPACESupported_ = true;
}

void PACEHandler::doPACE(const std::string& mrzKey) {
  if (!isPACESupported_ || !paceInfo_) throw ZUDIvevaravIrarazError::NotYetSupported("PACE not supported");
  // Without a reader no command can be sent, so this fails before any member is set.
  if (!tagReader_) throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::NoConnectedTag);
  const ChipLogger& log = ChipLogger::pace();
  log.info("Performing PACE with %s", {publicArgument(paceInfo_->getProtocolOIDString())});
  paceOID_ = paceInfo_->getObjectIdentifier();
  parameterSpec_ = paceInfo_->getParameterSpec();
  mappingType_ = paceInfo_->getMappingType();
  agreementAlg_ = paceInfo_->getKeyAgreementAlgorithm();
  cipherAlg_ = paceInfo_->getCipherAlgorithm();
  digestAlg_ = paceInfo_->getDigestAlgorithm();
  keyLength_ = paceInfo_->getKeyLength();
  // paceKeyType_, cipherAlg_ and keyLength_ must be set before createPaceKey, which reads them.
  paceKeyType_ = MRZ_PACE_KEY_REFERENCE;
  paceKey_ = createPaceKey(mrzKey);

  log.debug("doPace - inpit parameters");
  log.debug("paceOID - %s", {publicArgument(paceOID_)});
  log.debug("parameterSpec - %d", {publicArgument(parameterSpec_)});
  log.debug("mappingType - %s", {publicArgument(description(*mappingType_))});
  log.debug("agreementAlg - %s", {publicArgument(agreementAlg_)});
  log.debug("cipherAlg - %s", {publicArgument(cipherAlg_)});
  log.debug("digestAlg - %s", {publicArgument(digestAlg_)});
  log.debug("keyLength - %ld", {publicArgument(keyLength_)});
  log.debug("paceKey - %s", {publicArgument(LogArgument::deferred([&] { return sizeText(paceKey_); }))});

  // The protocol and key reference are set first; the GENERAL AUTHENTICATE commands that follow
  // run under that setting.
  tagReader_->sendMSESetATMutualAuth(paceOID_, paceKeyType_);
  Bytes nonce = doStep1();
  KeyHandle ephemeralParams = doStep2(nonce);
  // The nonce is wiped as soon as doStep2 has used it.
  OPENSSL_cleanse(nonce.data(), nonce.size());
  auto [pcdKeyPair, passportPublicKey] = doStep3KeyExchange(std::move(ephemeralParams));
  auto [ksEnc, ksMac] = doStep4KeyAgreement(pcdKeyPair.get(), passportPublicKey.get());
  paceCompleted(ksEnc, ksMac);
  log.debug("PACE SUCCESSFUL");
}

Bytes PACEHandler::createPaceKey(const std::string& from) const {
  // The PACE key seed is the SHA-1 of the MRZ key text, and the seed is wiped once the key is
  // derived.
  Bytes seed = calcSHA1Hash(Bytes(from.begin(), from.end()));
  Bytes key = SecureMessagingSessionKeyGenerator().deriveKey(seed, cipherAlg_, keyLength_, std::nullopt,
                                                             SMSMode::PACE_MODE, paceKeyType_);
  OPENSSL_cleanse(seed.data(), seed.size());
  return key;
}

Bytes PACEHandler::doStep1() {
  const ChipLogger& log = ChipLogger::pace();
  log.debug("Doing PACE Step1...");
  // An empty GENERAL AUTHENTICATE, not the last of the chain, asks the chip for its encrypted
  // nonce, which comes back under tag 0x80.
  ResponseAPDU answer = tagReader_->sendGeneralAuthenticate({}, 256, false);
  Bytes encryptedNonce = unwrapDO(0x80, answer.data);
  log.debug("Encrypted nonce - %s", {publicArgument(LogArgument::deferred([&] { return sizeText(encryptedNonce); }))});
  Bytes nonce;
  if (cipherAlg_ == "DESede") {
    // The IV is one zero block: 8 bytes for 3DES, 16 for AES.
    nonce = tripleDESDecrypt(paceKey_, encryptedNonce, Bytes(8, 0x00));
  } else if (cipherAlg_ == "AES") {
    nonce = AESDecrypt(paceKey_, encryptedNonce, Bytes(16, 0x00));
  } else {
    // Only these two exact cipher names are accepted; anything else stops PACE before any key is
    // exchanged.
    throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::UnsupportedCipherAlgorithm);
  }
  // An empty result is how a failed decryption shows up here.
  if (nonce.empty()) throw ZUDIvevaravIrarazError::PACEError("Step1", "Unable to decrypt the passport's nonce");
  log.debug("Decrypted nonce - %s", {publicArgument(LogArgument::deferred([&] { return sizeText(nonce); }))});
  return nonce;
}

std::pair<KeyHandle, KeyHandle> PACEHandler::doStep3KeyExchange(KeyHandle ephemeralParams) {
  const ChipLogger& log = ChipLogger::pace();
  log.debug("Doing PACE Step3 - Key Exchange");
  // The terminal pair is generated on the parameters doStep2 returned, which are released right
  // after.
  KeyHandle terminalKeyPair = generateKeyPair(ephemeralParams.get());
  if (!terminalKeyPair) throw ZUDIvevaravIrarazError::PACEError("Step3 KeyEx", "Unable to get create ephermeral key pair");
  log.debug("Generated Ephemeral key pair");
  ephemeralParams.reset();

  std::optional<Bytes> terminalPublicKey = OpenSSLUtils::getPublicKeyData(terminalKeyPair.get());
  if (!terminalPublicKey || terminalPublicKey->empty()) {
    throw ZUDIvevaravIrarazError::PACEError("Step3 KeyEx", "Unable to get public key from ephermeral key pair");
  }
  log.debug("Ephemeral public key - %s", {publicArgument(hexArgument(*terminalPublicKey, true))});
  log.debug("Sending ephemeral public key to passport");
  // The terminal key goes out under 0x83, and the chip's reply is read from under 0x84.
  ResponseAPDU answer = tagReader_->sendGeneralAuthenticate(wrapDO(kTerminalKeyTag, *terminalPublicKey), 256, false);
  Bytes chipKeyBytes = unwrapDO(kChipKeyTag, answer.data);

  // Decoding gets the terminal key pair along with the chip's bytes; a null result aborts the
  // step.
  KeyHandle chipKey = OpenSSLUtils::decodePublicKeyFromBytes(chipKeyBytes, terminalKeyPair.get());
  if (!chipKey) throw ZUDIvevaravIrarazError::PACEError("Step3 KeyEx", "Unable to decode passports ephemeral key");
  log.debug("Received passports ephemeral public key - %s", {publicArgument(hexArgument(chipKeyBytes, true))});
  // Compared in the same encoding, so a compressed copy of the terminal's point is caught too.
  if (OpenSSLUtils::getPublicKeyData(chipKey.get()) == terminalPublicKey) {
    throw ZUDIvevaravIrarazError::PACEError("Step3 KeyEx", "Passports ephemeral key equals the terminal's");
  }
  return {std::move(terminalKeyPair), std::move(chipKey)};
}

std::pair<Bytes, Bytes> PACEHandler::doStep4KeyAgreement(EVP_PKEY* pcdKeyPair, EVP_PKEY* passportPublicKey) {
  const ChipLogger& log = ChipLogger::pace();
  log.debug("Doing PACE Step4 Key Agreement...");
  log.debug("Computing shared secret...");
  Bytes sharedSecret;
  try {
    // An OpenSSL failure arrives as a library error and is rethrown as a PACEError naming the
    // step.
    sharedSecret = OpenSSLUtils::computeSharedSecret(pcdKeyPair, passportPublicKey);
  } catch (const ZUDIvevaravIrarazError&) {
    throw ZUDIvevaravIrarazError::PACEError("Step3 KeyAgreement", "Unable to compute the shared secret");
  }
  log.debug("Shared secret - %s", {publicArgument(LogArgument::deferred([&] { return sizeText(sharedSecret); }))});
  log.debug("Deriving ksEnc and ksMac keys from shared secret");
  SecureMessagingSessionKeyGenerator generator;
  // Both session keys come from the same secret and differ only in mode; the secret is wiped right
  // after.
  Bytes ksEnc = generator.deriveKey(sharedSecret, cipherAlg_, keyLength_, SMSMode::ENC_MODE);
  Bytes ksMac = generator.deriveKey(sharedSecret, cipherAlg_, keyLength_, SMSMode::MAC_MODE);
  OPENSSL_cleanse(sharedSecret.data(), sharedSecret.size());
  log.debug("encKey - %s", {publicArgument(LogArgument::deferred([&] { return sizeText(ksEnc); }))});
  log.debug("macKey - %s", {publicArgument(LogArgument::deferred([&] { return sizeText(ksMac); }))});

  log.debug("Generating authentication token");
  // Both tokens are computed under KSmac with one MAC set up for them.
  const std::unique_ptr<KeyedMac> tokenMac = KeyedMac::make(macFamily(), ksMac);
  Bytes terminalToken;
  try {
    // The terminal's token is computed over the chip's public key; the token expected from the
    // chip is computed over the terminal's own key.
    terminalToken = authenticationToken(passportPublicKey, ksMac, tokenMac.get());
  } catch (const ZUDIvevaravIrarazError&) {
    throw ZUDIvevaravIrarazError::PACEError("Step3 KeyAgreement",
                                            "Unable to generate authentication token using passports public key");
  }
  log.debug("authentication token - %s", {publicArgument(decimalArgument(terminalToken))});
  log.debug("Sending auth token to passport");
  // Sent as the last command of the chain; the answer is expected to hold the chip's token.
  ResponseAPDU answer = tagReader_->sendGeneralAuthenticate(wrapDO(kTerminalTokenTag, terminalToken), 256, true);

  std::optional<BerTlvRecord> record = BerTlvRecord::parse(answer.data);
  if (!record) {
    throw ZUDIvevaravIrarazError::PACEError("Step3 KeyAgreement", "No authentication token in the passport's answer");
  }
  if (record->tag != kChipTokenTag) {
    log.error("Was expecting tag 0x86, found: %ld", {publicArgument(static_cast<int64_t>(record->tag))});
    throw ZUDIvevaravIrarazError::PACEError("Step3 KeyAgreement", "Authentication token not under tag 86");
  }
  // The length is checked before the comparison, so CRYPTO_memcmp never reads past the received
  // token; a 16-byte token, for example, is refused here.
  if (record->value.size() != kTokenLength) {
    throw ZUDIvevaravIrarazError::PACEError("Step3 KeyAgreement", "Authentication token of " +
                                                                      sizeText(record->value) + ", 8 expected");
  }
  Bytes expectedToken = authenticationToken(pcdKeyPair, ksMac, tokenMac.get());
  log.debug("Expecting authentication token from passport - %s", {publicArgument(decimalArgument(expectedToken))});
  log.debug("Received authentication token from passport - %s", {publicArgument(decimalArgument(record->value))});
  // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not reveal how
  // much of the token matched.
  if (CRYPTO_memcmp(record->value.data(), expectedToken.data(), kTokenLength) != 0) {
    std::string reason = "Error PICC Token mismatch!\npicToken - " + decimalList(record->value) +
                         "\nexpectedPICCToken - " + decimalList(expectedToken);
    log.error("%s", {publicArgument(reason)});
    throw ZUDIvevaravIrarazError::PACEError("Step3 KeyAgreement", reason);
  }
  log.debug("Auth token from passport matches expected token!");
  return {ksEnc, ksMac};
}

SecureMessagingSupportedAlgorithms PACEHandler::macFamily() const {
  // Any cipher other than exactly DESede is taken as the AES family.
  return cipherAlg_ == "DESede" ? SecureMessagingSupportedAlgorithms::DES : SecureMessagingSupportedAlgorithms::AES;
}

Bytes PACEHandler::generateAuthenticationToken(EVP_PKEY* publicKey, const Bytes& macKey) const {
  // Without a prepared KeyedMac, each call sets up the MAC afresh through mac().
  return authenticationToken(publicKey, macKey, nullptr);
}

Bytes PACEHandler::authenticationToken(EVP_PKEY* publicKey, const Bytes& macKey, KeyedMac* keyedMac) const {
  const ChipLogger& log = ChipLogger::pace();
  Bytes data = encodePublicKey(paceOID_, publicKey);
  // For the DES family, the encoded key is passed through pad with block size 8 before the MAC.
  if (macFamily() == SecureMessagingSupportedAlgorithms::DES) data = pad(data, 8);
  log.debug("Generating Authentication Token");
  log.debug("EncodedPubKey = %s", {publicArgument(hexArgument(data, true))});
  log.debug("macKey = %s", {publicArgument(LogArgument::deferred([&] { return sizeText(macKey); }))});
  Bytes token = keyedMac ? keyedMac->compute(data) : mac(macFamily(), macKey, data);
  // A MAC shorter than 8 bytes cannot yield a token; a longer one, such as 16 bytes, keeps only
  // its first 8.
  if (token.size() < kTokenLength) throw ZUDIvevaravIrarazError::InvalidDataPassed("Unable to compute the token's MAC");
  token.resize(kTokenLength);
  log.debug("Generated authToken = %s", {publicArgument(hexArgument(token, true))});
  return token;
}

Bytes PACEHandler::encodePublicKey(const std::string& oid, EVP_PKEY* key) {
  // The OID is encoded with its tag, and the parse below requires the OID tag 0x06.
  Bytes encodedOid = oidToBytes(oid, false);
  std::optional<Bytes> publicKey = OpenSSLUtils::getPublicKeyData(key);
  if (!publicKey || publicKey->empty()) {
    ChipLogger::pace().error("PACEHandler: encodePublicKey() - Unable to get public key data");
    throw ZUDIvevaravIrarazError::InvalidDataPassed("Unable to get public key data");
  }
  const int type = EVP_PKEY_get_base_id(key);
  // DH and DHX keys go under tag 0x84; every other key type, such as EC, goes under 0x86.
  const uint8_t keyTag = type == EVP_PKEY_DH || type == EVP_PKEY_DHX ? 0x84 : 0x86;
  std::optional<BerTlvRecord> oidRecord = BerTlvRecord::parse(encodedOid);
  if (!oidRecord || oidRecord->tag != 0x06) throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::InvalidASN1Value);
  Bytes content = encodedOid;
  Bytes keyObject = wrapDO(keyTag, *publicKey);
  content.insert(content.end(), keyObject.begin(), keyObject.end());
  // The result is 7F49, then the length of the content, then the OID object followed by the key
  // object.
  Bytes encoded{0x7F, 0x49};
  Bytes length = toAsn1Length(content.size());
  encoded.insert(encoded.end(), length.begin(), length.end());
  encoded.insert(encoded.end(), content.begin(), content.end());
  return encoded;
}

void PACEHandler::paceCompleted(const Bytes& ksEnc, const Bytes& ksMac) {
  // The send sequence counter of the new session starts as eight zero bytes.
  const Bytes ssc(8, 0x00);
  SecureMessagingSupportedAlgorithms family;
  // This uses prefix tests, unlike the exact match in macFamily; doStep1 already limits cipherAlg_
  // to the two exact names.
  if (startsWith(cipherAlg_, "DESede")) {
    ChipLogger::pace().info("Restarting secure messaging using DESede encryption");
    family = SecureMessagingSupportedAlgorithms::DES;
  } else if (startsWith(cipherAlg_, "AES")) {
    ChipLogger::pace().info("Restarting secure messaging using AES encryption");
    family = SecureMessagingSupportedAlgorithms::AES;
  } else {
    throw ZUDIvevaravIrarazError::PACEError(
        "PACECompleted", "Not restarting secure messaging as unsupported cipher algorithm requested - " + cipherAlg_);
  }
  tagReader_->setSecureMessaging(std::make_shared<SecureMessaging>(family, ksEnc, ksMac, ssc));
}

void PACEHandler::handleError(const std::string& stage, const std::string& message, bool) {
  ChipLogger::pace().error("PACEHandler: %s - %s", {publicArgument(stage), publicArgument(message)});
  ChipLogger::pace().error("   OpenSSLError: %s", {publicArgument(OpenSSLUtils::getOpenSSLError())});
  // Both parts are logged with the current OpenSSL error and kept as stage and message in
  // paceError_.
  paceError_ = stage + " - " + message;
}

// Delegates to the PACE info parsed from CardAccess.
KeyHandle PACEHandler::createMappingKey() { return paceInfo_->createMappingKey(); }

// Virtual hook; the default generates the pair on the given domain through
// generateKeyPairOnDomain.
KeyHandle PACEHandler::generateKeyPair(EVP_PKEY* domain) { return generateKeyPairOnDomain(domain); }

}  // namespace Quellora
