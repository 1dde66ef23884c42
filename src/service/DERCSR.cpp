// The certification request and the PEM operations of DER.
#include <openssl/err.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

#include "platform/foundation/TrimmedText.h"
#include "quellora/LogManager.h"
#include "sdk/Utf8.h"
#include "service/ASN1.h"
#include "service/ASN1Error.h"
#include "service/ASNSequence.h"
#include "service/ASNSet.h"
#include "sdk/Base64.h"
#include "service/BitString.h"
#include "service/DER.h"
#include "service/LogRedaction.h"
#include "service/Integer.h"
#include "service/Null.h"
#include "service/ObjectIdentifier.h"
#include "service/PrintableString.h"
#include "service/RSAKey.h"
#include "service/RSAOID.h"
#include "service/UTF8String.h"
#include "service/X509NameOID.h"

namespace Quellora {

namespace {
// Log source tag for this file.
constexpr std::string_view kSource = "DER";

// ["2.5.4.3": "6F96…", "2.5.4.6": "US"]; [:] when empty. The common name is the device id: shown truncated.
std::string describe(const DER::Subject& subject) {
  if (subject.empty()) return "[:]";
  std::string text = "[";
  for (const auto& [oid, value] : subject) {
    if (text.size() > 1) text += ", ";
    text += "\"" + oid + "\": \"" + (oid == X509NameOID::commonName ? truncatedId(value) : value) + "\"";
  }
  return text + "]";
}

// Each attribute becomes its own single-element SET holding SEQUENCE{OID, value}; the country is a
// PrintableString and every other type a UTF8String.
ASN1Element relativeDistinguishedName(std::string_view oid, const std::string& value) {
  ASN1Element text = oid == X509NameOID::countryName ? ASN1Element(std::make_shared<PrintableString>(value))
                                                     : ASN1Element(std::make_shared<UTF8String>(value));
  auto attribute = std::make_shared<ASNSequence>(
      std::vector<ASN1Element>{std::make_shared<ObjectIdentifier>(std::string(oid)), std::move(text)});
  return std::make_shared<ASNSet>(std::vector<ASN1Element>{std::move(attribute)});
}

ASN1Element subjectName(const DER::Subject& subject) {
  std::vector<ASN1Element> names;
  // Names follow X509NameOID::nameOrder, not the map's sorted order; subject keys absent from that
  // order are dropped.
  for (const std::string_view oid : X509NameOID::nameOrder) {
    const auto found = subject.find(std::string(oid));
    if (found != subject.end()) names.push_back(relativeDistinguishedName(oid, found->second));
  }
  return std::make_shared<ASNSequence>(std::move(names));
}

ASN1Element algorithmIdentifier(std::string_view oid) {
  return std::make_shared<ASNSequence>(
      std::vector<ASN1Element>{std::make_shared<ObjectIdentifier>(std::string(oid)), std::make_shared<Null>()});
}

// Only the public half is ever exported, whatever kind of key the caller passes.
ASN1Element subjectPublicKeyInfo(const RSAKey& publicKey) {
  const auto publicHalf = publicKey.publicKey();
  const auto pkcs1 = publicHalf ? publicHalf->externalRepresentation() : std::nullopt;
  // publicKeyError when there is no public half or its bytes cannot be exported.
  if (!pkcs1) throw ASN1Error(ASN1Error::Kind::publicKeyError);
  return std::make_shared<ASNSequence>(
      std::vector<ASN1Element>{algorithmIdentifier(RSAOID::encryption), std::make_shared<BitString>(*pkcs1)});
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

}  // namespace

Bytes DER::generateCSR(const Subject& subject, const RSAKey& publicKey, const RSAKey& privateKey) {
  logDebug("[DER] Generating CSR with subject: " + describe(subject), kSource);
  // An empty subject is refused before any key export or signing.
  if (subject.empty()) throw ASN1Error(ASN1Error::Kind::invalidData);

  // CertificationRequestInfo: version 0, subject name, key info and an empty constructed [0] for
  // the attributes.
  const ASNSequence requestInfo({
      std::make_shared<Integer>(0),
      subjectName(subject),
      subjectPublicKeyInfo(publicKey),
      std::make_shared<ASN1>(ASN1TagClass::contextSpecific, 0, true, Bytes{}),  // no attributes
  });
  const Bytes info = requestInfo.encode();
  // The signature covers exactly the encoded info bytes that are placed in the request.
  const auto signature = privateKey.createSignature(info);
  if (!signature) throw ASN1Error(ASN1Error::Kind::signatureFailure);

  // Outer SEQUENCE of the info, the signature algorithm and the signature as a BIT STRING with no
  // unused bits.
  Bytes contents = info;
  append(contents, algorithmIdentifier(RSAOID::sha256WithRSA)->encode());
  append(contents, BitString(*signature).encode());
  return encodeSequence(contents);
}

// Example: 100 base64 characters give lines of 64 and 36; an empty input still yields one empty
// line between header and footer.
std::string DER::encodePEM(std::string_view base64, std::string_view type) {
  std::string text = "-----BEGIN " + std::string(type) + "-----\n";
  size_t start = 0;
  do {
    text += base64.substr(start, 64);
    text += '\n';
    start += 64;
  } while (start < base64.size());
  return text + "-----END " + std::string(type) + "-----";
}

Bytes DER::convertPEMToDER(const Bytes& pem) {
  const std::string_view text(reinterpret_cast<const char*>(pem.data()), pem.size());
  if (!Utf8::isValid(text)) throw ASN1Error(ASN1Error::Kind::invalidData);

  bool collecting = false;
  bool complete = false;
  std::string base64;
  size_t start = 0;
  // <= so a last line without a line end is examined too; CR LF leaves an empty piece between CR
  // and LF, which adds nothing.
  while (start <= text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.find("-----BEGIN CERTIFICATE-----") != std::string_view::npos) {
      collecting = true;
    } else if (line.find("-----END CERTIFICATE-----") != std::string_view::npos) {
      // An END before any BEGIN stops the scan with complete false.
      complete = collecting;
      break;
    } else if (collecting) {
      // Spaces and tabs at both ends of each line are dropped before the lines are joined.
      base64 += platform::trimmed(line, " \t");
    }
  }
  // A text without a whole block, or a truncated one, holds no certificate.
  const auto der = complete && !base64.empty() ? Base64::decode(base64) : std::nullopt;
  if (!der) throw ASN1Error(ASN1Error::Kind::invalidData);
  return *der;
}

bool DER::validateCertificate(const Bytes& der) {
  const unsigned char* cursor = der.data();
  std::unique_ptr<X509, decltype(&X509_free)> certificate(
      d2i_X509(nullptr, &cursor, static_cast<long>(der.size())), X509_free);
  // Empties the OpenSSL error queue that a failed parse leaves, so later OpenSSL calls on this
  // thread don't meet stale errors.
  ERR_clear_error();
  return certificate && cursor == der.data() + der.size();
}

}  // namespace Quellora
