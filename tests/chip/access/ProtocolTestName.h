#pragma once

#include <string>
#include <string_view>

namespace Quellora::testing {

// A readable test name for a PACE generic-mapping or chip-authentication
// protocol OID and its domain parameters: "EcdhAes128Params12".
inline std::string protocolTestName(std::string_view oid, int parameterId) {
  const char agreement = oid[oid.size() - 3];
  const char cipher = oid.back();
  std::string name = agreement == '1' ? "Dh" : "Ecdh";
  switch (cipher) {
    case '1': name += "3Des"; break;
    case '2': name += "Aes128"; break;
    case '3': name += "Aes192"; break;
    case '4': name += "Aes256"; break;
    default: name += "Cipher"; name += cipher;
  }
  return name + "Params" + std::to_string(parameterId);
}

}  // namespace Quellora::testing
