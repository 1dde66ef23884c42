#include "chip/lds/DataGroup15.h"

#include "chip/crypto/OpenSSLUtils.h"
#include "quellora/Error.h"

namespace Quellora {

namespace {

KeyHandle tryRead(KeyHandle (*reader)(const Bytes&), const Bytes& body) {
  try {
    return reader(body);
  } catch (const Error&) {
    return nullptr;
  }
}

}  // namespace

DataGroup15::DataGroup15(Bytes data) : DataGroup(std::move(data)) { parse(this->data()); }

void DataGroup15::parse(const Bytes&) {
  ecdsaPublicKey_ = tryRead(&OpenSSLUtils::readECPublicKey, body());
  if (!ecdsaPublicKey_) rsaPublicKey_ = tryRead(&OpenSSLUtils::readRSAPublicKey, body());
}

}  // namespace Quellora
