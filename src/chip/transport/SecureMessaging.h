#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "chip/crypto/ByteView.h"
#include "chip/crypto/SecureMessagingSupportedAlgorithms.h"
#include "chip/transport/ResponseAPDU.h"
#include "platform/nfc/CommandApdu.h"
#include "quellora/Bytes.h"

namespace Quellora {

class SessionCrypto;

// ICAO 9303 secure messaging of one chip session: session keys, the send
// sequence counter and the cipher family. protect() and unprotect() each
// advance the counter once. The cipher and MAC contexts under the session keys
// are set up once and live with the object, which wipes the keys when it goes.
// Not for concurrent use. Failures raise ZUDIvevaravIrarazError.
class SecureMessaging {
 public:
  SecureMessaging(SecureMessagingSupportedAlgorithms encryptionAlgorithm, Bytes ksenc, Bytes ksmac, Bytes ssc);
  // A copy sets up contexts of its own.
  SecureMessaging(const SecureMessaging& other);
  SecureMessaging(SecureMessaging&& other) noexcept;
  SecureMessaging& operator=(const SecureMessaging&) = delete;
  virtual ~SecureMessaging();

  const Bytes& ksenc() const { return ksenc_; }
  void setKsenc(Bytes ksenc);
  const Bytes& ksmac() const { return ksmac_; }
  void setKsmac(Bytes ksmac);
  const Bytes& ssc() const { return ssc_; }
  void setSsc(Bytes ssc) { ssc_ = std::move(ssc); }
  SecureMessagingSupportedAlgorithms algoName() const { return algoName_; }
  size_t padLength() const { return padLength_; }

  // The protected form of `apdu` (class 0C, DO'87' or DO'85', DO'97', DO'8E').
  // Fails with UnableToProtectAPDU when a cipher, the MAC or the counter fails
  // or the command cannot be formed; nothing is to be sent then.
  virtual platform::CommandApdu protect(const platform::CommandApdu& apdu, bool useExtendedMode = false);
  // The plain answer of a protected one: a 90 00 answer must carry DO'99' and
  // a DO'8E' that verifies. Other outer statuses come back unchanged.
  virtual ResponseAPDU unprotect(const ResponseAPDU& rapdu);

  // 0C INS P1 P2 padded to one block.
  virtual Bytes maskClassAndPad(const platform::CommandApdu& apdu);
  // DO'87' (01 and the cryptogram); DO'85' (the cryptogram) for an odd instruction.
  virtual Bytes buildD087(const platform::CommandApdu& apdu);
  // The command data padded and encrypted under KSenc.
  virtual Bytes padAndEncryptData(const platform::CommandApdu& apdu);
  // The stored counter plus one, 8 bytes big-endian; the stored one is unchanged.
  virtual Bytes incSSC();
  // 8E, the checksum's length, the checksum (at most 255 bytes).
  virtual Bytes buildD08E(const Bytes& mac);
  // 97, the length of the Le bytes, Le (256 as 00, 65536 as 00 00).
  virtual Bytes buildD097(const platform::CommandApdu& apdu);

 private:
  // The stored counter plus one; `failure` when it cannot be read or would overflow.
  uint64_t nextCounter() const;
  // The counter as the MAC and the AES IV use it (8 bytes for DES, 16 for AES), appended.
  void appendCounterBlock(Bytes& to) const;
  Bytes counterBlock() const;
  Bytes checksum(const Bytes& message) const;
  Bytes decrypt(const Bytes& cryptogram) const;
  // The session's ciphers: through the session contexts, or the one-shot
  // wrappers when the keys do not fit them (which then log the failure).
  bool cbc(bool encrypt, ByteView data, ByteView iv, Bytes& output) const;
  bool aesIv(Bytes& iv) const;
  bool mac(ByteView message, Bytes& output) const;
  void replaceKeys(Bytes& key, Bytes value);

  Bytes ksenc_;
  Bytes ksmac_;
  Bytes ssc_;
  const SecureMessagingSupportedAlgorithms algoName_;
  const size_t padLength_;
  std::unique_ptr<SessionCrypto> crypto_;
  // Buffers reused by every protection: N, the padded data, the IV and the MAC.
  struct Buffers {
    Bytes n;
    Bytes padded;
    Bytes iv;
    Bytes mac;
  };
  mutable Buffers buffers_;
};

}  // namespace Quellora
