#include "chip/lds/DataGroup15.h"

#include <openssl/evp.h>

#include "chip/crypto/OpenSSLUtils.h"

namespace Quellora {

DataGroup15::DataGroup15(Bytes data) : DataGroup(std::move(data)) { parse(this->data()); }

// One decoding of the key; its type tells where it goes.
void DataGroup15::parse(const Bytes&) {
  KeyHandle key = OpenSSLUtils::readRSAOrECPublicKey(body());
  if (!key) return;
  if (EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_EC) {
    ecdsaPublicKey_ = std::move(key);
  } else {
    rsaPublicKey_ = std::move(key);
  }
}

}  // namespace Quellora
