/*
 * Derives the keychain item names for an environment after folding it onto its lower-case naming
 * case.
 */
#include "service/CertificateKeychainItems.h"

namespace Quellora {

Environment CertificateKeychainItems::namingEnvironment(Environment environment) {
  for (auto lowerCase : {Environment::development, Environment::production, Environment::qa, Environment::staging,
                         Environment::sandbox}) {
    // The match is on display names, so an environment sharing its display name with one of the
    // five listed cases takes that case, and one with no match names itself.
    if (displayName(lowerCase) == displayName(environment)) return lowerCase;
  }
  return environment;
}

CertificateKeychainItems CertificateKeychainItems::forEnvironment(Environment environment) {
  const Environment naming = namingEnvironment(environment);
  // Every item name is built from the naming environment's raw value, never from the original
  // environment's.
  const std::string raw(rawValue(naming));
  return {naming, "client-cert-" + raw, "com.quellora.certificate.key." + raw,
          "Quellora Certificate (" + std::string(displayName(naming)) + ")"};
}

}  // namespace Quellora
