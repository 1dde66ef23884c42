#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "quellora/Bytes.h"

namespace Quellora {

class RSAKey;

// Stateless DER encoders (definite lengths, low tag numbers), the PKCS#10
// request built on them, and PEM text. Failures throw ASN1Error.
class DER {
 public:
  DER() = delete;

  static Bytes encodeLength(size_t length);
  static Bytes encodeSequence(const Bytes& contents);
  static Bytes encodeSet(const Bytes& contents);
  static Bytes encodeInteger(uint32_t value);
  // Dotted decimal arcs; anything else fails with invalidOID.
  static Bytes encodeObjectIdentifier(std::string_view oid);
  static Bytes encodeUtf8String(const Bytes& utf8);
  static Bytes encodePrintableString(const Bytes& ascii);
  static Bytes encodeNull();
  static Bytes encodeBitString(const Bytes& octets);

  // Attribute-type OID (dotted) to value; only the six subject-name types are used.
  using Subject = std::map<std::string, std::string>;

  // The signed PKCS#10 request (SHA-256 with RSA) in DER.
  static Bytes generateCSR(const Subject& subject, const RSAKey& publicKey, const RSAKey& privateKey);
  // Header, the base64 text in lines of 64, footer; joined by "\n", no final line break.
  static std::string encodePEM(std::string_view base64, std::string_view type);
  // The DER of the first "CERTIFICATE" block; LF, CR LF and CR line ends are accepted.
  static Bytes convertPEMToDER(const Bytes& pem);
  // True when the bytes are exactly one well-formed X.509 certificate; trust is not evaluated.
  static bool validateCertificate(const Bytes& der);

 private:
  static Bytes encodeTag(uint8_t tag, const Bytes& content);
};

}  // namespace Quellora
