#pragma once

#include "chip/crypto/KeyHandle.h"
#include "chip/lds/DataGroup.h"

namespace Quellora {

// DG15: the active-authentication public key, EC or RSA (at most one is set).
// A body holding neither leaves both null; it is no error.
class DataGroup15 : public DataGroup {
 public:
  explicit DataGroup15(Bytes data);

  DataGroupId datagroupType() const override { return DataGroupId::DG15; }
  EVP_PKEY* rsaPublicKey() const { return rsaPublicKey_.get(); }
  EVP_PKEY* ecdsaPublicKey() const { return ecdsaPublicKey_.get(); }

 protected:
  void parse(const Bytes& data) override;

 private:
  KeyHandle rsaPublicKey_;
  KeyHandle ecdsaPublicKey_;
};

}  // namespace Quellora
