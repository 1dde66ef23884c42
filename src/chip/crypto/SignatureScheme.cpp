/*
 * Builds a description of how to check a signature (digest, RSA-PSS padding and mask digest, ECDSA
 * flag) from an algorithm name or from a SignerInfo's two algorithm identifiers, and checks
 * signatures with OpenSSL's EVP digest-verify calls. fromName matches substrings of the
 * lower-cased name, while fromAlgorithms uses OpenSSL's signature-id table or, for RSA-PSS, the
 * decoded PSS parameters. Before an ECDSA signature is verified, verify passes it through
 * repairedEcdsaSignature, which re-encodes the SEQUENCE of two INTEGERs only when dropping a
 * leading zero makes an INTEGER readable to OpenSSL.
 */
#include "chip/crypto/SignatureScheme.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chip/crypto/BerTlvRecord.h"
#include "chip/crypto/OpenSslHandles.h"
#include "chip/crypto/TlvUtils.h"

namespace Quellora {

namespace {
constexpr uint32_t kSequenceTag = 0x30;
constexpr uint32_t kIntegerTag = 0x02;

// Only ASCII A–Z are lowered, whatever the locale, and every other byte passes through unchanged.
std::string lowerCased(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return lower;
}

// The order of the tests, not the position in the text, decides when a name holds more than one
// part; a name with none of them, such as "md5withrsa", still yields "sha256".
const char* digestNameIn(const std::string& lower) {
  auto has = [&lower](const char* part) { return lower.find(part) != std::string::npos; };
  if (has("sha1")) return "sha1";
  if (has("sha224")) return "sha224";
  if (has("sha256")) return "sha256";
  if (has("sha384")) return "sha384";
  if (has("sha512")) return "sha512";
  if (has("ripemd160")) return "ripemd160";
  return "sha256";
}

// Null for a null identifier or for an OID that OpenSSL maps to no digest, so callers treat null
// as rejection.
const EVP_MD* digestOf(const X509_ALGOR* algorithm) {
  if (algorithm == nullptr) return nullptr;
  const ASN1_OBJECT* object = nullptr;
  X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
  return EVP_get_digestbyobj(object);
}

// The SEQUENCE parameter of an algorithm identifier decoded with `decode`.
template <class T>
T* decodedParameter(const X509_ALGOR* algorithm, T* (*decode)(T**, const unsigned char**, long)) {
  const void* value = nullptr;
  int type = V_ASN1_UNDEF;
  X509_ALGOR_get0(nullptr, &type, &value, algorithm);
  // Only a SEQUENCE-typed parameter is decoded; an absent or differently typed one gives null, and
  // the caller owns any decoded object.
  if (type != V_ASN1_SEQUENCE || value == nullptr) return nullptr;
  const ASN1_STRING* sequence = static_cast<const ASN1_STRING*>(value);
  const unsigned char* data = ASN1_STRING_get0_data(sequence);
  return decode(nullptr, &data, ASN1_STRING_length(sequence));
}

// RSASSA-PSS-params: hash and MGF1 hash, SHA-1 where absent.
std::optional<SignatureScheme> pssScheme(const X509_ALGOR* signatureAlgorithm) {
  SignatureScheme scheme;
  scheme.pss = true;
  scheme.digest = EVP_sha1();
  scheme.maskDigest = EVP_sha1();
  int type = V_ASN1_UNDEF;
  X509_ALGOR_get0(nullptr, &type, nullptr, signatureAlgorithm);
  // With no parameters at all the SHA-1 defaults stand, whereas parameters that are present but
  // undecodable reject the scheme below.
  if (type == V_ASN1_UNDEF) return scheme;
  openssl::PssParams params(decodedParameter(signatureAlgorithm, d2i_RSA_PSS_PARAMS));
  if (!params) return std::nullopt;
  // An unknown hash OID leaves digest null, which the final check turns into rejection.
  if (params->hashAlgorithm != nullptr) scheme.digest = digestOf(params->hashAlgorithm);
  if (params->maskGenAlgorithm != nullptr) {
    const ASN1_OBJECT* maskFunction = nullptr;
    X509_ALGOR_get0(&maskFunction, nullptr, nullptr, params->maskGenAlgorithm);
    if (OBJ_obj2nid(maskFunction) != NID_mgf1) return std::nullopt;
    // MGF1's parameter is itself an AlgorithmIdentifier naming the mask hash; when it is missing,
    // the null result also rejects.
    openssl::Algorithm maskHash(decodedParameter(params->maskGenAlgorithm, d2i_X509_ALGOR));
    scheme.maskDigest = digestOf(maskHash.get());
  }
  if (scheme.digest == nullptr || scheme.maskDigest == nullptr) return std::nullopt;
  return scheme;
}

// An INTEGER record OpenSSL refuses only for one superfluous leading zero, without it.
std::optional<BerTlvRecord> minimalInteger(const BerTlvRecord& record) {
  if (record.tag != kIntegerTag || record.value.empty() || record.value[0] != 0x00) return std::nullopt;
  // Tests whether OpenSSL accepts the value once it is re-wrapped under the INTEGER tag.
  auto readable = [](const Bytes& value) {
    Bytes encoded = wrapDO(kIntegerTag, value);
    const unsigned char* data = encoded.data();
    openssl::Asn1Integer integer(d2i_ASN1_INTEGER(nullptr, &data, static_cast<long>(encoded.size())));
    return integer != nullptr;
  };
  // A value the parser already accepts, such as 00 80 where the zero keeps the number positive, is
  // left alone.
  if (readable(record.value)) return std::nullopt;
  BerTlvRecord shorter = record;
  shorter.value.erase(shorter.value.begin());
  // Exactly one zero is dropped: if the parser refuses 00 7F but accepts 7F, the record comes back
  // with value 7F, and if the shorter value is still refused nothing is repaired.
  if (!readable(shorter.value)) return std::nullopt;
  return shorter;
}

// The records that fill `bytes` exactly; none when they do not.
std::optional<std::vector<BerTlvRecord>> sequenceOfRecords(ByteView bytes) {
  std::vector<BerTlvRecord> records;
  while (!bytes.empty()) {
    auto record = BerTlvRecord::parse(bytes);
    if (!record) return std::nullopt;
    // encodedSize covers tag, length and value, so the view moves to the next record; any record
    // that fails to parse rejects the whole list, and empty input yields an empty list.
    bytes = bytes.subspan(record->encodedSize);
    records.push_back(std::move(*record));
  }
  return records;
}
}  // namespace

// For example, "RSASSAPSSwithSHA256" gives SHA-256 with pss set, and "ecdsa-with-SHA384" gives
// SHA-384 with ecdsa set; maskDigest stays null here.
SignatureScheme SignatureScheme::fromName(std::string_view digestType) {
  std::string lower = lowerCased(digestType);
  SignatureScheme scheme;
  scheme.digest = EVP_get_digestbyname(digestNameIn(lower));
  scheme.pss = lower.find("rsassapss") != std::string::npos;
  scheme.ecdsa = lower.find("ecdsa") != std::string::npos;
  return scheme;
}

std::optional<SignatureScheme> SignatureScheme::fromAlgorithms(const X509_ALGOR* signatureAlgorithm,
                                                              const X509_ALGOR* digestAlgorithm) {
  if (signatureAlgorithm == nullptr) return std::nullopt;
  const ASN1_OBJECT* object = nullptr;
  X509_ALGOR_get0(&object, nullptr, nullptr, signatureAlgorithm);
  int signatureNid = OBJ_obj2nid(object);
  // RSA-PSS names its hash in its own parameters, so the signer's digest identifier is ignored.
  if (signatureNid == NID_rsassaPss) return pssScheme(signatureAlgorithm);
  SignatureScheme scheme;
  int digestNid = NID_undef;
  int keyNid = NID_undef;
  // A combined OID such as ecdsa-with-SHA256 maps to the digest sha256 and the key id-ecPublicKey,
  // which sets ecdsa below.
  if (OBJ_find_sigid_algs(signatureNid, &digestNid, &keyNid) == 1 && digestNid != NID_undef) {
    scheme.digest = EVP_get_digestbynid(digestNid);
  } else {
    // A bare key algorithm (rsaEncryption, id-ecPublicKey): the signer's digest applies.
    scheme.digest = digestOf(digestAlgorithm);
    keyNid = signatureNid;
  }
  scheme.ecdsa = keyNid == NID_X9_62_id_ecPublicKey;
  if (scheme.digest == nullptr) return std::nullopt;
  return scheme;
}

bool SignatureScheme::verify(ByteView data, const Bytes& signature, EVP_PKEY* key) const {
  if (digest == nullptr || key == nullptr) return false;
  // Only ECDSA signatures are repaired; every other signature is verified byte for byte.
  Bytes checked = ecdsa ? repairedEcdsaSignature(signature) : signature;
  openssl::DigestContext context(EVP_MD_CTX_new());
  // EVP_DigestVerifyInit fills keyContext with a context owned by the digest context, so it is not
  // freed here and the PSS settings must follow the init.
  EVP_PKEY_CTX* keyContext = nullptr;
  if (!context || EVP_DigestVerifyInit(context.get(), &keyContext, digest, nullptr, key) != 1) return false;
  if (pss && (EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PSS_PADDING) != 1 ||
              EVP_PKEY_CTX_set_rsa_pss_saltlen(keyContext, RSA_PSS_SALTLEN_AUTO) != 1 ||
              (maskDigest != nullptr && EVP_PKEY_CTX_set_rsa_mgf1_md(keyContext, maskDigest) != 1))) {
    return false;
  }
  if (EVP_DigestVerifyUpdate(context.get(), data.data(), data.size()) != 1) return false;
  // Anything other than 1, including OpenSSL's negative error results, counts as a failed check.
  return EVP_DigestVerifyFinal(context.get(), checked.data(), checked.size()) == 1;
}

Bytes SignatureScheme::repairedEcdsaSignature(const Bytes& signature) {
  constexpr size_t kLargestEncodable = 0xFFFF;
  auto outer = BerTlvRecord::parse(signature);
  // The outer record must be a SEQUENCE that spans the whole signature; trailing bytes or content
  // over 65535 bytes mean no repair.
  if (!outer || outer->tag != kSequenceTag || outer->encodedSize != signature.size() ||
      outer->value.size() > kLargestEncodable) {
    return signature;
  }
  auto records = sequenceOfRecords(outer->value);
  if (!records || records->size() != 2) return signature;
  for (const BerTlvRecord& record : *records) {
    // wrapDO takes a one-byte tag, so a record with a longer tag would be cut by the cast below
    // and is returned as it came.
    if (record.tagSize != 1) return signature;
  }
  bool changed = false;
  Bytes integers;
  for (const BerTlvRecord& record : *records) {
    auto repaired = minimalInteger(record);
    changed = changed || repaired.has_value();
    Bytes encoded = wrapDO(static_cast<uint8_t>(record.tag), repaired ? repaired->value : record.value);
    integers.insert(integers.end(), encoded.begin(), encoded.end());
  }
  // When nothing was repaired the original bytes are returned, so the length forms in an untouched
  // signature never change.
  return changed ? wrapDO(static_cast<uint8_t>(kSequenceTag), integers) : signature;
}

}  // namespace Quellora
