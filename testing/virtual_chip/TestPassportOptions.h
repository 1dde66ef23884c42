#pragma once

#include <optional>
#include <string>
#include <vector>

#include "testing/virtual_chip/PaceOption.h"
#include "testing/virtual_chip/ShortReadAnswer.h"

namespace Quellora::testing {

// What a test passport offers and which of its documents are spoilt on purpose.
struct TestPassportOptions {
  enum class ActiveAuthKey { none, rsa, ecdsa };
  struct ChipAuthentication {
    std::string protocolOid = "0.4.0.127.0.7.2.2.3.2.2";  // ECDH, AES-128
    int parameterId = 12;                                 // P-256; 0-2 give a DH key
    std::optional<int> keyId = 1;
  };

  bool bac = true;
  std::vector<PaceOption> pace{{"0.4.0.127.0.7.2.2.4.2.2", 13}};  // ECDH generic mapping, AES-128, brainpoolP256r1
  std::optional<ChipAuthentication> chipAuthentication = ChipAuthentication{};
  ActiveAuthKey activeAuthentication = ActiveAuthKey::rsa;
  bool faceImage = true;
  int faceWidth = 64;  // pixels of the DG2 face image; larger faces make a larger DG2
  int faceHeight = 80;
  bool signatureImage = false;  // DG7
  std::string fullName = "ERIKSSON<<ANNA<MARIA";
  std::string issuingAuthority = "UTOPIA PASSPORT OFFICE";
  ShortReadAnswer shortRead = ShortReadAnswer::dataWithSuccess;

  // Faults in the documents.
  std::optional<int> wrongHashOfDataGroup;  // EF.SOD holds a wrong hash for this data group
  bool badSodSignature = false;
  bool expiredSigner = false;
  bool unlistedSigner = false;
  // A clone: genuine DG14 and EF.SOD, but the chip holds another chip-authentication private key.
  bool clonedChipAuthKey = false;
};

}  // namespace Quellora::testing
