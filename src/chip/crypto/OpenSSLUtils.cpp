/*
 * Wraps OpenSSL for error text, PEM conversion, PKCS#7 certificate extraction, ASN.1 dumps and
 * AES-CMAC. Text output goes into a memory BIO that bioToString drains into a string, a path
 * shared by getOpenSSLError, pemText and ASN1Parse. Handles from OpenSslHandles free their OpenSSL
 * objects on every return and throw. The two PKCS#7 readers differ on bad input: pkcs7DataToPEM
 * returns "" while getX509CertificatesFromPKCS7 raises OpenSSLError.
 */
#include "chip/crypto/OpenSSLUtils.h"

#include <openssl/asn1.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>

#include <climits>

#include "chip/base/ChipLogger.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/CipherChoice.h"
#include "chip/crypto/OpenSslHandles.h"

namespace Quellora {

namespace {
// Room for any AES-CMAC; one fills only 16 of the 32 bytes.
constexpr size_t kOutputBuffer = 32;

// The MAC's length written into `output`, 0 on any failure.
size_t computeCmac(const Bytes& key, const Bytes& message, Bytes& output) {
  const char* cipherName = cmacCipherName(key.size());
  if (cipherName == nullptr) return 0;
  openssl::Mac mac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_CMAC, nullptr));
  if (!mac) return 0;
  openssl::MacContext context(EVP_MAC_CTX_new(mac.get()));
  if (!context) return 0;
  // Names the CBC cipher CMAC runs on; a size of 0 makes OpenSSL take the name's length up to its
  // terminating zero.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, const_cast<char*>(cipherName), 0),
      OSSL_PARAM_construct_end(),
  };
  size_t length = 0;
  // The steps stop at the first failure; EVP_MAC_final may write up to output.size() bytes.
  if (EVP_MAC_init(context.get(), key.data(), key.size(), params) != 1 ||
      EVP_MAC_update(context.get(), message.data(), message.size()) != 1 ||
      EVP_MAC_final(context.get(), output.data(), &length, output.size()) != 1) {
    return 0;
  }
  return length;
}

// The certificate set of a signed or signed-and-enveloped structure; null for any other.
STACK_OF(X509) * certificatesOf(const PKCS7* pkcs7) {
  switch (OBJ_obj2nid(pkcs7->type)) {
    // The returned stack belongs to pkcs7 and lives only as long as it.
    case NID_pkcs7_signed: return pkcs7->d.sign != nullptr ? pkcs7->d.sign->cert : nullptr;
    case NID_pkcs7_signedAndEnveloped:
      return pkcs7->d.signed_and_enveloped != nullptr ? pkcs7->d.signed_and_enveloped->cert : nullptr;
    default: return nullptr;
  }
}

template <class Write>
std::string pemText(Write write) {
  openssl::Bio bio = openssl::memoryBio();
  if (!bio) return "";
  write(bio.get());
  return OpenSSLUtils::bioToString(bio.get());
}
}  // namespace

std::string OpenSSLUtils::getOpenSSLError() {
  openssl::Bio bio = openssl::memoryBio();
  if (!bio) return "Unknown";
  ERR_print_errors(bio.get());
  return bioToString(bio.get());
}

std::string OpenSSLUtils::bioToString(BIO* bio) {
  size_t pending = BIO_ctrl_pending(bio);
  // BIO_read takes an int, so more than INT_MAX pending bytes are read only up to INT_MAX.
  int count = pending > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(pending);
  std::string buffer(static_cast<size_t>(count), '\0');
  int read = count > 0 ? BIO_read(bio, buffer.data(), count) : 0;
  buffer.resize(read > 0 ? static_cast<size_t>(read) : 0);
  // Cuts at the first zero byte; without one, find gives npos and the whole text is kept.
  return buffer.substr(0, buffer.find('\0'));
}

std::string OpenSSLUtils::X509ToPEM(X509* x509) {
  return pemText([x509](BIO* bio) { PEM_write_bio_X509(bio, x509); });
}

std::string OpenSSLUtils::pubKeyToPEM(EVP_PKEY* pubKey) {
  return pemText([pubKey](BIO* bio) { PEM_write_bio_PUBKEY(bio, pubKey); });
}

std::string OpenSSLUtils::pkcs7DataToPEM(const Bytes& pkcs7) {
  openssl::Bio input = openssl::memoryBio(pkcs7.data(), pkcs7.size());
  if (!input) return "";
  openssl::Pkcs7 parsed(d2i_PKCS7_bio(input.get(), nullptr));
  if (!parsed) return "";
  return pemText([&parsed](BIO* bio) { PEM_write_bio_PKCS7(bio, parsed.get()); });
}

std::vector<std::shared_ptr<X509Wrapper>> OpenSSLUtils::getX509CertificatesFromPKCS7(const Bytes& pkcs7Der) {
  using Kind = OpenSSLError::Kind;
  openssl::Bio input = openssl::memoryBio(pkcs7Der.data(), pkcs7Der.size());
  if (!input) throw OpenSSLError(Kind::UnableToGetX509CertificateFromPKCS7, "Unable to allocate input buffer");
  openssl::Pkcs7 parsed(d2i_PKCS7_bio(input.get(), nullptr));
  if (!parsed) throw OpenSSLError(Kind::UnableToGetX509CertificateFromPKCS7, "Unable to read PKCS7 DER data");
  std::vector<std::shared_ptr<X509Wrapper>> wrappers;
  STACK_OF(X509)* certificates = certificatesOf(parsed.get());
  // For a type without certificates the stack is null, sk_X509_num gives -1 and the result is
  // empty.
  for (int i = 0; i < sk_X509_num(certificates); ++i) {
    // Certificates for which X509Wrapper::make gives null are left out.
    if (auto wrapper = X509Wrapper::make(sk_X509_value(certificates, i))) wrappers.push_back(std::move(wrapper));
  }
  return wrappers;
}

std::string OpenSSLUtils::ASN1Parse(const Bytes& data) {
  using Kind = OpenSSLError::Kind;
  openssl::Bio bio = openssl::memoryBio();
  if (!bio) throw OpenSSLError(Kind::UnableToParseASN1, "Unable to allocate output buffer");
  // ASN1_parse_dump takes a long length, so larger input fails as a parse error; an empty array
  // passes a null pointer.
  if (data.size() > static_cast<size_t>(LONG_MAX) ||
      ASN1_parse_dump(bio.get(), data.empty() ? nullptr : data.data(), static_cast<long>(data.size()), 0, 0) == 0) {
    std::string error = getOpenSSLError();
    ChipLogger::openSSL().debug("Failed to parse ASN1 Data - %s", {error});
    throw OpenSSLError(Kind::UnableToParseASN1, "Failed to parse ASN1 Data - " + error);
  }
  return bioToString(bio.get());
}

Bytes OpenSSLUtils::generateAESCMAC(const Bytes& key, const Bytes& message) {
  Bytes output(kOutputBuffer, 0x00);
  size_t length = computeCmac(key, message, output);
  ChipLogger::openSSL().debug("aesMac - mac - %s", {hexArgument(output)});
  // Trims to the 16 MAC bytes, or to nothing when computeCmac returned 0.
  output.resize(length);
  return output;
}

}  // namespace Quellora
