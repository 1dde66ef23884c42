#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "chip/crypto/KeyHandle.h"
#include "chip/lds/CardAccess.h"
#include "chip/lds/PACEInfo.h"
#include "chip/lds/PACEMappingType.h"
#include "chip/transport/TagReader.h"
#include "quellora/Bytes.h"

namespace Quellora {

class KeyedMac;

// PACE with the MRZ password and the generic mapping (ICAO 9303 Part 11):
// encrypted nonce, mapping, ephemeral key agreement, authentication tokens,
// then secure messaging under the new session keys. One handler serves one run;
// every failure is thrown and leaves the tag reader's secure messaging as it was.
class PACEHandler {
 public:
  static constexpr uint8_t MRZ_PACE_KEY_REFERENCE = 0x01;
  static constexpr uint8_t CAN_PACE_KEY_REFERENCE = 0x02;
  static constexpr uint8_t PIN_PACE_KEY_REFERENCE = 0x03;
  static constexpr uint8_t CUK_PACE_KEY_REFERENCE = 0x04;

  // NotYetSupported("PACE not supported") when EF.CardAccess offers no PACE.
  PACEHandler(const CardAccess& cardAccess, std::shared_ptr<TagReader> tagReader);
  virtual ~PACEHandler() = default;

  virtual void doPACE(const std::string& mrzKey);

  // K_pi from the MRZ key under the run's cipher and key length.
  Bytes createPaceKey(const std::string& from) const;
  // The decrypted nonce s.
  virtual Bytes doStep1();
  // The mapped domain parameters (no key pair in them that matters).
  virtual KeyHandle doStep2(const Bytes& passportNonce);
  virtual KeyHandle doPACEStep2GM(const Bytes& passportNonce);
  virtual KeyHandle doPACEStep2IM(const Bytes& passportNonce);
  // (terminal key pair, chip public key); the chip's key is refused when it
  // equals the terminal's.
  virtual std::pair<KeyHandle, KeyHandle> doStep3KeyExchange(KeyHandle ephemeralParams);
  // (KSenc, KSmac) once the chip's token (86, 8 bytes) checks out.
  virtual std::pair<Bytes, Bytes> doStep4KeyAgreement(EVP_PKEY* pcdKeyPair, EVP_PKEY* passportPublicKey);
  virtual void paceCompleted(const Bytes& ksEnc, const Bytes& ksMac);

  // The first 8 bytes of the MAC under macKey over the 7F49 object of the key.
  Bytes generateAuthenticationToken(EVP_PKEY* publicKey, const Bytes& macKey) const;
  // 7F49 { 06 oid, 84 (DH) or 86 (EC) public key }.
  static Bytes encodePublicKey(const std::string& oid, EVP_PKEY* key);

  // Logs a failure and keeps it in paceError.
  void handleError(const std::string& stage, const std::string& message, bool needToTerminateGA = false);

  const std::shared_ptr<TagReader>& tagReader() const { return tagReader_; }
  const std::shared_ptr<PACEInfo>& paceInfo() const { return paceInfo_; }
  bool isPACESupported() const { return isPACESupported_; }
  const std::string& paceError() const { return paceError_; }
  const Bytes& paceKey() const { return paceKey_; }
  uint8_t paceKeyType() const { return paceKeyType_; }
  const std::string& paceOID() const { return paceOID_; }
  int32_t parameterSpec() const { return parameterSpec_; }
  const std::optional<PACEMappingType>& mappingType() const { return mappingType_; }
  const std::string& agreementAlg() const { return agreementAlg_; }
  const std::string& cipherAlg() const { return cipherAlg_; }
  const std::string& digestAlg() const { return digestAlg_; }
  int64_t keyLength() const { return keyLength_; }

 protected:
  // The terminal's key pairs of the run: the mapping key on the standard
  // domain parameters and the ephemeral key on the mapped ones.
  virtual KeyHandle createMappingKey();
  virtual KeyHandle generateKeyPair(EVP_PKEY* domain);

 private:
  // The token with the MAC set up for the run under macKey, or a one-shot MAC when there is none.
  Bytes authenticationToken(EVP_PKEY* publicKey, const Bytes& macKey, KeyedMac* keyedMac) const;
  SecureMessagingSupportedAlgorithms macFamily() const;

  std::shared_ptr<TagReader> tagReader_;
  std::shared_ptr<PACEInfo> paceInfo_;
  bool isPACESupported_ = false;
  std::string paceError_;
  Bytes paceKey_;
  uint8_t paceKeyType_ = 0;
  std::string paceOID_;
  int32_t parameterSpec_ = -1;
  std::optional<PACEMappingType> mappingType_;
  std::string agreementAlg_;
  std::string cipherAlg_;
  std::string digestAlg_;
  int64_t keyLength_ = -1;
};

}  // namespace Quellora
