// The chain check of OpenSSLUtils: a certificate against a CSCA master list.

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <string>

#include "chip/base/ChipLogger.h"
#include "chip/crypto/MasterListTrustStore.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/OpenSslHandles.h"

namespace Quellora {

namespace {
// The chain check returns this error as its result instead of throwing it.
OpenSSLError failure(std::string reason) {
  return OpenSSLError(OpenSSLError::Kind::UnableToVerifyX509CertificateForSOD, std::move(reason));
}

// Logs each failed step; accepts or overrides nothing.
int logVerificationStep(int passed, X509_STORE_CTX* context) {
  // passed is OpenSSL's own verdict for the step; returning it unchanged leaves the outcome to
  // OpenSSL.
  if (passed == 0) {
    int error = X509_STORE_CTX_get_error(context);
    ChipLogger::openSSL().error("error %d at %d depth lookup:%s",
                                {error, X509_STORE_CTX_get_error_depth(context),
                                 X509_verify_cert_error_string(error)});
  }
  return passed;
}
}  // namespace

// Verifies x509 against the master-list certificates set as the context's trusted stack and
// returns the last certificate of the built chain as the issuer.
IssuerCertificateResult OpenSSLUtils::verifyTrustAndGetIssuerCertificate(const X509Wrapper& x509,
                                                                         const std::filesystem::path& CAFile) {
  openssl::Store store(X509_STORE_new());
  if (!store) return failure("Unable to create certificate store");
  // The callback is set on the store, so the context initialised from it below uses it.
  X509_STORE_set_verify_cb(store.get(), logVerificationStep);
  // The master list is read once per version of the file. A missing file or one
  // without certificates gives no anchors: the verification then fails.
  std::shared_ptr<const MasterListTrustStore> anchors = MasterListTrustStore::forFile(CAFile);
  openssl::StoreContext context(X509_STORE_CTX_new());
  if (!context) return failure("Unable to create new X509_STORE_CTX");
  // No flags: no CRL or policy checks take part in this verification.
  X509_STORE_set_flags(store.get(), 0);
  // No untrusted certificates are supplied, so every issuer above x509 must come from the master
  // list.
  if (X509_STORE_CTX_init(context.get(), store.get(), x509.cert(), nullptr) != 1) {
    return failure("Unable to initialise X509_STORE_CTX");
  }
  // set0 only borrows the stack; context is declared after anchors and so is freed first, never
  // outliving the stack it points to.
  if (anchors) X509_STORE_CTX_set0_trusted_stack(context.get(), anchors->anchors());
  if (X509_verify_cert(context.get()) != 1) {
    return failure("Verification of certificate failed - errorCode " +
                   std::to_string(X509_STORE_CTX_get_error(context.get())));
  }
  // get1 returns a stack holding its own references, freed with the handle.
  openssl::CertificateStack chain(X509_STORE_CTX_get1_chain(context.get()));
  int count = sk_X509_num(chain.get());
  // Element 0 is x509 itself and the last element is the top of the chain: a chain of 2 gives
  // index 1. A chain of 1 has no separate issuer and fails.
  if (count > 1) {
    if (auto issuer = X509Wrapper::make(sk_X509_value(chain.get(), count - 1))) return issuer;
  }
  return failure("Unable to get issuer certificate - not found");
}

// True only when the CRL check reports x509 as revoked; failing to build the store, load the file
// or set up the context gives false.
bool OpenSSLUtils::isCertificateRevoked(const X509Wrapper& x509, const X509Wrapper* issuer,
                                        const std::filesystem::path& revocationList) {
  openssl::Store store(X509_STORE_new());
  if (!store) return false;
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_file());
  // The file counts as loaded only when at least one PEM item was read from it.
  bool loaded = lookup != nullptr && X509_load_cert_crl_file(lookup, revocationList.c_str(), X509_FILETYPE_PEM) > 0;
  // Clears OpenSSL's error queue so load errors do not show up in later error text.
  ERR_clear_error();
  if (!loaded) return false;
  // The issuer lets the chain be built for the CRL check; a failure to add it is cleared and the
  // check goes on.
  if (issuer != nullptr && X509_STORE_add_cert(store.get(), issuer->cert()) != 1) ERR_clear_error();
  // X509_V_FLAG_CRL_CHECK checks revocation of the leaf certificate only, not of the whole chain.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_CRL_CHECK);
  openssl::StoreContext context(X509_STORE_CTX_new());
  if (!context || X509_STORE_CTX_init(context.get(), store.get(), x509.cert(), nullptr) != 1) return false;
  bool verified = X509_verify_cert(context.get()) == 1;
  ERR_clear_error();
  // Only the revoked error code counts; a verification that fails for any other reason returns
  // false.
  return !verified && X509_STORE_CTX_get_error(context.get()) == X509_V_ERR_CERT_REVOKED;
}

}  // namespace Quellora
