/*
 * Turns DER certificates and a PKCS#8 key into PEM text: OpenSSL base64, cut into 64-character
 * lines between BEGIN and END markers. `chainPEM` joins the chain in its stored order, leaf first.
 */
#include "testing/reference_service/TestCredential.h"

#include <openssl/evp.h>

namespace Quellora::testing {

namespace {
std::string pem(const Bytes& der, const std::string& label) {
  // Four characters for every three bytes, rounded up, plus one for the NUL that `EVP_EncodeBlock`
  // writes; 100 bytes give 4*34+1 = 137. The resize to the returned length drops that NUL.
  std::string base64(4 * ((der.size() + 2) / 3) + 1, '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), der.data(), static_cast<int>(der.size()));
  base64.resize(static_cast<size_t>(length));
  std::string text = "-----BEGIN " + label + "-----\n";
  for (size_t at = 0; at < base64.size(); at += 64) text += base64.substr(at, 64) + "\n";
  return text + "-----END " + label + "-----\n";
}
}  // namespace

std::string TestCredential::certificatePEM(const Bytes& der) { return pem(der, "CERTIFICATE"); }

std::string TestCredential::chainPEM() const {
  std::string text;
  for (const Bytes& der : chain) text += certificatePEM(der);
  return text;
}

std::string TestCredential::privateKeyPEM() const { return pem(privateKey, "PRIVATE KEY"); }

}  // namespace Quellora::testing
