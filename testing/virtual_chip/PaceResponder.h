#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "quellora/Bytes.h"
#include "testing/virtual_chip/ByteSource.h"
#include "testing/virtual_chip/CipherFamily.h"
#include "testing/virtual_chip/PaceOption.h"
#include "testing/virtual_chip/SecureChannel.h"

namespace Quellora::testing {

// Card side of PACE with the generic mapping (ECDH or DH; 3DES or AES),
// one GENERAL AUTHENTICATE at a time.
class PaceResponder {
 public:
  struct Answer {
    Bytes data;  // the 7C object
    uint16_t sw = 0x9000;
    std::optional<SecureChannel> channel;  // set once the tokens are checked
  };

  // True when the suite is one the responder can run.
  static bool supports(const std::string& oid);

  PaceResponder(const PaceOption& option, const std::string& password, ByteSource& random);
  ~PaceResponder();

  Answer step(const Bytes& commandData);
  bool failed() const { return failed_; }
  bool done() const { return done_; }

 private:
  struct State;
  Answer fail(uint16_t sw);
  Bytes token(const Bytes& publicKey) const;
  Answer encryptedNonce();
  Answer mapNonce(const Bytes& terminalMappingKey);
  Answer exchangeKeys(const Bytes& terminalKey);
  Answer checkToken(const Bytes& terminalToken);

  std::unique_ptr<State> state_;
  ByteSource& random_;
  bool failed_ = false;
  bool done_ = false;
};

}  // namespace Quellora::testing
