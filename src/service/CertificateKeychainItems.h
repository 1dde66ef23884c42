#pragma once

#include <string>
#include <string_view>

#include "quellora/Environment.h"

namespace Quellora {

// Names of the keychain items holding one environment's client certificate.
// The enrolment that writes them and the TLS identity load that reads them
// both take them from forEnvironment(), so the two always agree.
struct CertificateKeychainItems {
  // Application tag of the private key stored before keys were scoped per environment.
  static constexpr std::string_view legacyPrivateKeyTag = "com.quellora.certificate.key";

  // Both forms of a deployment share its items: a capitalised case names them as its lower-case case.
  static Environment namingEnvironment(Environment environment);
  static CertificateKeychainItems forEnvironment(Environment environment);

  Environment environment;         // the naming environment
  std::string certificateAccount;  // "client-cert-" + raw value: the DER bytes in the legacy service
  std::string privateKeyTag;       // "com.quellora.certificate.key." + raw value
  std::string label;               // "Quellora Certificate (" + display name + ")", on certificate and key
};

}  // namespace Quellora
