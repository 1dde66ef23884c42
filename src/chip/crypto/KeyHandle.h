#pragma once

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace Quellora {

struct KeyHandleFree {
  void operator()(EVP_PKEY* key) const;
};

// An OpenSSL key (public key or key pair) owned by the holder; null for none.
using KeyHandle = std::unique_ptr<EVP_PKEY, KeyHandleFree>;

}  // namespace Quellora
