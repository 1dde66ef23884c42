#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chip/crypto/KeyHandle.h"
#include "chip/lds/ChipAuthenticationInfo.h"
#include "chip/lds/ChipAuthenticationPublicKeyInfo.h"
#include "chip/lds/DataGroup14.h"
#include "chip/transport/TagReader.h"
#include "quellora/Bytes.h"

namespace Quellora {

// Chip authentication (ICAO 9303 Part 11) with the static keys of DG14: an
// ephemeral key pair on the chip key's domain, the public key sent with
// MSE:Set KAT (3DES) or MSE:Set AT and GENERAL AUTHENTICATE (AES), then secure
// messaging restarted under keys derived from the shared secret.
class ChipAuthenticationHandler {
 public:
  static constexpr size_t COMMAND_CHAINING_CHUNK_SIZE = 224;

  ChipAuthenticationHandler(const DataGroup14& dg14, std::shared_ptr<TagReader> tagReader);
  virtual ~ChipAuthenticationHandler() = default;

  // Tries the keys in DG14 order until one succeeds; NotYetSupported without
  // keys, ChipAuthenticationFailed when none succeeds.
  virtual void doChipAuthentication();
  // False when no protocol can be settled for the key.
  virtual bool doChipAuthentication(const ChipAuthenticationPublicKeyInfo& with);
  virtual std::optional<std::string> inferOID(const std::string& fromPublicKeyOID);
  virtual void doCA(std::optional<int64_t> keyId, const std::string& encryptionDetailsOID, EVP_PKEY* publicKey);
  virtual void sendPublicKey(const std::string& oid, std::optional<int64_t> keyId, EVP_PKEY* pcdPublicKey);
  virtual void handleGeneralAuthentication();
  virtual void restartSecureMessaging(const std::string& oid, const Bytes& sharedSecret);
  static std::vector<Bytes> chunk(const Bytes& data, size_t segmentSize);

  bool isChipAuthenticationSupported() const { return isChipAuthenticationSupported_; }
  const std::shared_ptr<TagReader>& tagReader() const { return tagReader_; }

 protected:
  // The terminal's ephemeral key pair on the domain of the chip's key.
  virtual KeyHandle generateKeyPair(EVP_PKEY* domain);

 private:
  std::shared_ptr<TagReader> tagReader_;
  std::vector<Bytes> gaSegments_;
  std::map<int64_t, std::shared_ptr<ChipAuthenticationInfo>> chipAuthInfos_;
  std::vector<std::shared_ptr<ChipAuthenticationPublicKeyInfo>> chipAuthPublicKeyInfos_;
  bool isChipAuthenticationSupported_ = false;
};

}  // namespace Quellora
