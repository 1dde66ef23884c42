/*
 * Builds the message of a passive-authentication failure. describe() joins one fixed English
 * sentence per kind with the caller's reason and passes it, with the kind's key, to
 * localizedErrorText. The constructor gives that text to Error as what() and keeps the raw kind
 * and reason for callers.
 */
#include "chip/base/PassiveAuthenticationError.h"

#include "chip/base/LocalizedErrorText.h"

namespace Quellora {

namespace {
std::string describe(PassiveAuthenticationError::Kind kind, const std::string& reason) {
  using Kind = PassiveAuthenticationError::Kind;
  switch (kind) {
    case Kind::UnableToParseSODHashes:
      return localizedErrorText("Unable to parse the SOD Datagroup hashes. " + reason, "UnableToParseSODHashes");
    case Kind::InvalidDataGroupHash:
      return localizedErrorText("DataGroup hash not present or didn't match  " + reason + "!", "InvalidDataGroupHash");
    case Kind::SODMissing:
      return localizedErrorText("DataGroup SOD not present or not read  " + reason + "!", "SODMissing");
  }
  // Reached only for a Kind value outside the three cases; the bare reason then becomes the
  // message.
  return reason;
}
}  // namespace

PassiveAuthenticationError::PassiveAuthenticationError(Kind kind, std::string reason)
    : Error(describe(kind, reason)), kind_(kind), reason_(std::move(reason)) {}

}  // namespace Quellora
