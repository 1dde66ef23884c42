#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quellora/Bytes.h"
#include "testing/virtual_chip/ChipAuthKey.h"
#include "testing/virtual_chip/PaceOption.h"
#include "testing/virtual_chip/ShortReadAnswer.h"

namespace Quellora::testing {

// What a virtual chip holds and offers.
struct ChipProfile {
  // Document number, date of birth and date of expiry, each with its check digit.
  std::string mrzKey;
  bool bac = true;
  std::vector<PaceOption> pace;                // suites accepted in MSE:Set AT
  std::vector<ChipAuthKey> chipAuthentication;
  Bytes activeAuthPrivateKeyDer;               // PKCS#8, RSA or EC; empty: no active authentication
  std::string activeAuthDigest = "SHA256";     // ECDSA digest of active authentication

  std::optional<Bytes> cardAccess;             // EF.CardAccess (011C) in the master file
  std::map<uint16_t, Bytes> files;             // the eMRTD application's elementary files by file id
  ShortReadAnswer shortRead = ShortReadAnswer::dataWithSuccess;

  bool accessControlled() const { return bac || !pace.empty(); }
};

}  // namespace Quellora::testing
