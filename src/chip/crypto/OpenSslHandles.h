/*
 * Gives each OpenSSL object type used by the chip code a std::unique_ptr alias whose deleter calls
 * that type's own free function, so the object is released when its handle leaves scope, also when
 * an exception unwinds past it. The free function is a template argument of Deleter, so the
 * deleter holds no state. Handles start null when an allocating call fails, which is why callers
 * test them before use. The memoryBio helpers make memory BIOs, empty for collecting output or
 * pre-filled with a copy of input bytes.
 */
#pragma once

// Owning handles for OpenSSL objects; for chip sources and tests only (pulls in OpenSSL headers).

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/pkcs7.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <climits>
#include <cstddef>
#include <memory>

namespace Quellora::openssl {

// Free is bound at compile time and must take exactly T*, so a free function with any other
// signature needs a small wrapper such as the two below.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* object) const { Free(object); }
};

// Freeing a stack also frees every certificate in it, so pushing a certificate onto a
// CertificateStack hands one reference to the stack; callers that keep their own copy must take an
// extra reference first.
inline void freeX509Stack(STACK_OF(X509) * stack) { sk_X509_pop_free(stack, X509_free); }
inline void freeParams(OSSL_PARAM* params) { OSSL_PARAM_free(params); }

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using Mac = std::unique_ptr<EVP_MAC, Deleter<EVP_MAC, EVP_MAC_free>>;
using MacContext = std::unique_ptr<EVP_MAC_CTX, Deleter<EVP_MAC_CTX, EVP_MAC_CTX_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Crl = std::unique_ptr<X509_CRL, Deleter<X509_CRL, X509_CRL_free>>;
using CertificateStack = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), freeX509Stack>>;
using Store = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using Pkcs7 = std::unique_ptr<PKCS7, Deleter<PKCS7, PKCS7_free>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;
using BigNum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using BigNumContext = std::unique_ptr<BN_CTX, Deleter<BN_CTX, BN_CTX_free>>;
using EcGroup = std::unique_ptr<EC_GROUP, Deleter<EC_GROUP, EC_GROUP_free>>;
using EcPoint = std::unique_ptr<EC_POINT, Deleter<EC_POINT, EC_POINT_free>>;
using EcdsaSignature = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;
using Asn1Object = std::unique_ptr<ASN1_OBJECT, Deleter<ASN1_OBJECT, ASN1_OBJECT_free>>;
using Asn1Integer = std::unique_ptr<ASN1_INTEGER, Deleter<ASN1_INTEGER, ASN1_INTEGER_free>>;
using Algorithm = std::unique_ptr<X509_ALGOR, Deleter<X509_ALGOR, X509_ALGOR_free>>;
using PssParams = std::unique_ptr<RSA_PSS_PARAMS, Deleter<RSA_PSS_PARAMS, RSA_PSS_PARAMS_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, freeParams>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;

// A new memory buffer; null when it cannot be allocated.
inline Bio memoryBio() { return Bio(BIO_new(BIO_s_mem())); }

// A new memory buffer holding a copy of the bytes; null when it cannot be
// allocated or the bytes are more than OpenSSL's int counts can take.
inline Bio memoryBio(const unsigned char* data, size_t size) {
  // BIO_write counts in int, so larger inputs are refused here instead of being cut short by the
  // cast.
  if (size > static_cast<size_t>(INT_MAX)) return nullptr;
  Bio bio = memoryBio();
  // A short write counts as failure and the buffer is freed with its handle. Size 0 skips the
  // write and returns an empty but valid buffer, not null.
  if (bio && size > 0 && BIO_write(bio.get(), data, static_cast<int>(size)) != static_cast<int>(size)) return nullptr;
  return bio;
}

}  // namespace Quellora::openssl
