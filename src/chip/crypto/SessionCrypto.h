#pragma once

#include <memory>

#include "chip/crypto/ByteView.h"
#include "chip/crypto/SecureMessagingSupportedAlgorithms.h"
#include "quellora/Bytes.h"

namespace Quellora {

// The ciphers and the checksum of one secure-messaging session (or of one BAC
// or PACE run) under its two keys. The key schedules and OpenSSL contexts are
// made once, so each call is one pass; the object keeps no other copy of the
// keys and its contexts are wiped when it goes. Results equal those of the
// one-shot wrappers (BlockCiphers.h, Mac.h), log lines included. Not for
// concurrent use.
class SessionCrypto {
 public:
  // Null when a key does not fit the algorithm: DES takes a KSenc of 16 or
  // more bytes and a KSmac of 16 or more, AES keys of 16, 24 or 32 bytes.
  static std::unique_ptr<SessionCrypto> make(SecureMessagingSupportedAlgorithms algorithm, const Bytes& ksenc,
                                             const Bytes& ksmac);
  ~SessionCrypto();
  SessionCrypto(const SessionCrypto&) = delete;
  SessionCrypto& operator=(const SessionCrypto&) = delete;

  // CBC under KSenc without padding (triple DES or AES) from the first block of
  // `iv`; empty when the message is not whole blocks.
  Bytes encrypt(const Bytes& message, const Bytes& iv);
  Bytes decrypt(const Bytes& message, const Bytes& iv);
  // AES-ECB of one or more blocks under KSenc; empty for a DES session.
  Bytes encryptBlocks(const Bytes& message);
  // The retail MAC (DES) or the AES-CMAC (AES) of `message` under KSmac, as mac() gives it.
  Bytes mac(const Bytes& message);

  // The same four, written to `output`, whose storage is reused from call to
  // call; false on failure (`output` is then empty).
  bool encrypt(ByteView message, ByteView iv, Bytes& output);
  bool decrypt(ByteView message, ByteView iv, Bytes& output);
  bool encryptBlocks(ByteView message, Bytes& output);
  bool mac(ByteView message, Bytes& output);

 private:
  struct Contexts;
  explicit SessionCrypto(std::unique_ptr<Contexts> contexts);

  std::unique_ptr<Contexts> contexts_;
};

// A checksum under one key, set up once: the retail MAC (DES) or the AES-CMAC
// (AES), with the results and log lines of mac(). Not for concurrent use.
class KeyedMac {
 public:
  // Null when the key does not fit: DES takes 16 or more bytes, AES 16, 24 or 32.
  static std::unique_ptr<KeyedMac> make(SecureMessagingSupportedAlgorithms algorithm, const Bytes& key);
  virtual ~KeyedMac() = default;

  // The checksum of `message`; empty on a failure.
  Bytes compute(const Bytes& message);
  // The same into `output`, whose storage is reused; false on a failure.
  virtual bool compute(ByteView message, Bytes& output) = 0;
};

// ISO/IEC 9797-1 MAC algorithm 3 with DES (the retail MAC) under one key, set up
// once: one CBC pass over the message and the output transformation. As
// desMAC(): 8 bytes over the whole 8-byte blocks of the message.
class RetailMac : public KeyedMac {
 public:
  // Null for a key shorter than 16 bytes.
  static std::unique_ptr<RetailMac> make(const Bytes& key);
  ~RetailMac() override;
  RetailMac(const RetailMac&) = delete;
  RetailMac& operator=(const RetailMac&) = delete;

  using KeyedMac::compute;
  bool compute(ByteView message, Bytes& output) override;

 private:
  struct Contexts;
  explicit RetailMac(std::unique_ptr<Contexts> contexts);

  std::unique_ptr<Contexts> contexts_;
};

}  // namespace Quellora
