#include "chip/crypto/OpenSSLUtils.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "chip/base/ChipLogger.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/OpenSslHandles.h"

namespace Quellora {

namespace {
constexpr size_t kOutputBuffer = 32;

const char* cmacCipherName(size_t keySize) {
  switch (keySize) {
    case 16: return "AES-128-CBC";
    case 24: return "AES-192-CBC";
    case 32: return "AES-256-CBC";
    default: return nullptr;
  }
}

// The MAC's length written into `output`, 0 on any failure.
size_t computeCmac(const Bytes& key, const Bytes& message, Bytes& output) {
  const char* cipherName = cmacCipherName(key.size());
  if (cipherName == nullptr) return 0;
  openssl::Mac mac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_CMAC, nullptr));
  if (!mac) return 0;
  openssl::MacContext context(EVP_MAC_CTX_new(mac.get()));
  if (!context) return 0;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, const_cast<char*>(cipherName), 0),
      OSSL_PARAM_construct_end(),
  };
  size_t length = 0;
  if (EVP_MAC_init(context.get(), key.data(), key.size(), params) != 1 ||
      EVP_MAC_update(context.get(), message.data(), message.size()) != 1 ||
      EVP_MAC_final(context.get(), output.data(), &length, output.size()) != 1) {
    return 0;
  }
  return length;
}
}  // namespace

Bytes OpenSSLUtils::generateAESCMAC(const Bytes& key, const Bytes& message) {
  Bytes output(kOutputBuffer, 0x00);
  size_t length = computeCmac(key, message, output);
  ChipLogger::openSSL().debug("aesMac - mac - %s", {binToHexRep(output)});
  output.resize(length);
  return output;
}

}  // namespace Quellora
