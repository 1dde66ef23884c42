/*
 * Holds the TLS settings and hooks for one host, attaches them to each new connection's SSL_CTX,
 * and records what each handshake showed. install() puts a heap-held shared_ptr in an SSL_CTX slot
 * so that the SSL_CTX keeps the TLSContext alive, then registers the static callbacks with the raw
 * pointer. The callbacks set atomic flags, which resetObservations() clears and the getters read.
 * The choice between the trust hook and OpenSSL's store is made once, at install.
 */
#include "platform/net/TLSContext.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace Quellora::platform {

namespace {
using Owner = std::shared_ptr<TLSContext>;

// Runs when an SSL_CTX holding the slot is freed; deleting the holder drops that connection's
// reference to the TLSContext.
void freeOwner(void*, void* owner, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<Owner*>(owner); }

// The SSL_CTX slot that owns the context of the connection.
int ownerIndex() {
  // The function-local static allocates the slot once per process, so every SSL_CTX uses the same
  // index.
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, freeOwner);
  return index;
}

Bytes derOf(X509* certificate) {
  // The first call, with no buffer, only measures. The second call writes and moves `out` past the
  // bytes, which is why a copy of the pointer is passed. An encoding failure gives empty bytes.
  int length = i2d_X509(certificate, nullptr);
  if (length <= 0) return {};
  Bytes der(static_cast<size_t>(length));
  unsigned char* out = der.data();
  i2d_X509(certificate, &out);
  return der;
}

// The chain as the peer sent it, leaf first.
std::vector<Bytes> presentedChain(X509_STORE_CTX* store) {
  std::vector<Bytes> chain;
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  if (leaf) chain.push_back(derOf(leaf));
  STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(store);
  for (int i = 0; sent && i < sk_X509_num(sent); ++i) {
    X509* certificate = sk_X509_value(sent, i);
    // The leaf usually comes again in the untrusted stack; skipping that same X509 object keeps it
    // first and only once.
    if (certificate != leaf) chain.push_back(derOf(certificate));
  }
  return chain;
}

bool installIdentity(SSL_CTX* context, const ClientIdentity& identity) {
  bool leaf = true;
  for (const Bytes& der : identity.certificateChain()) {
    const unsigned char* in = der.data();
    X509* certificate = d2i_X509(nullptr, &in, static_cast<long>(der.size()));
    if (!certificate) return false;
    // The first certificate becomes the leaf and the rest are extra chain certificates. Both calls
    // take their own reference, so the local one is freed either way. An empty chain installs no
    // certificate but still tries the key.
    int done = leaf ? SSL_CTX_use_certificate(context, certificate) : SSL_CTX_add1_chain_cert(context, certificate);
    X509_free(certificate);
    if (done != 1) return false;
    leaf = false;
  }
  const Bytes& keyDER = identity.privateKey();
  const unsigned char* in = keyDER.data();
  EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &in, static_cast<long>(keyDER.size()));
  if (!key) return false;
  int done = SSL_CTX_use_PrivateKey(context, key);
  EVP_PKEY_free(key);
  return done == 1;
}
}  // namespace

TLSContext::TLSContext(std::string host, std::optional<ClientIdentity> identity, ServerTrustHook hook,
                       ClientCertificateHook certificateHook)
    : host_(std::move(host)),
      identity_(std::move(identity)),
      hook_(std::move(hook)),
      certificateHook_(std::move(certificateHook)) {}

bool TLSContext::install(void* sslContext, const std::shared_ptr<TLSContext>& context) {
  auto* ctx = static_cast<SSL_CTX*>(sslContext);
  auto* owner = new Owner(context);
  // On failure the slot never took the holder, so it is deleted here. If the identity fails after
  // this point, the holder stays and goes with the SSL_CTX.
  if (SSL_CTX_set_ex_data(ctx, ownerIndex(), owner) != 1) {
    delete owner;
    return false;
  }
  if (context->identity_ && !installIdentity(ctx, *context->identity_)) return false;
  SSL_CTX_set_cert_verify_callback(ctx, context->hook_ ? verifyWithHook : verifyWithStore, context.get());
  SSL_CTX_set_cert_cb(ctx, noteCertificateRequest, context.get());
  SSL_CTX_set_info_callback(ctx, noteAlert);
  return true;
}

void TLSContext::resetObservations() {
  trustRefused_ = false;
  serverAccepted_ = false;
  certificateRequested_ = false;
  challengeCancelled_ = false;
  fatalAlert_ = -1;
}

// Replaces OpenSSL's chain verification: the hook alone decides.
int TLSContext::verifyWithHook(X509_STORE_CTX* store, void* self) {
  auto* context = static_cast<TLSContext*>(self);
  bool accepted = false;
  try {
    accepted = context->hook_(ServerTrust{context->host_, presentedChain(store)});
  } catch (...) {
    accepted = false;  // a hook that fails refuses
  }
  if (!accepted) {
    context->trustRefused_ = true;
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
  }
  // Returning 1 with X509_V_OK makes OpenSSL treat the chain as verified, with no store or
  // host-name check.
  X509_STORE_CTX_set_error(store, X509_V_OK);
  context->serverAccepted_ = true;
  return 1;
}

// OpenSSL's own chain verification, noting whether it accepted the chain.
int TLSContext::verifyWithStore(X509_STORE_CTX* store, void* self) {
  const int verified = X509_verify_cert(store);
  // X509_verify_cert gives 1 on success and 0 or less otherwise; only 1 marks the server accepted,
  // and the result passes through unchanged.
  if (verified == 1) static_cast<TLSContext*>(self)->serverAccepted_ = true;
  return verified;
}

// Called on a client only when the server asks for a certificate; 0 ends the handshake.
int TLSContext::noteCertificateRequest(SSL*, void* self) {
  auto* context = static_cast<TLSContext*>(self);
  context->certificateRequested_ = true;
  if (!context->certificateHook_) return 1;
  bool answered = false;
  try {
    answered = context->certificateHook_();
  } catch (...) {
    answered = false;  // a hook that fails cancels
  }
  context->challengeCancelled_ = !answered;
  return answered ? 1 : 0;
}

void TLSContext::noteAlert(const SSL* ssl, int where, int value) {
  // The info callback gets no user pointer, so the TLSContext is found through the SSL_CTX slot.
  // `value` holds the alert level in its high byte and the description in its low byte: 0x0228
  // gives level 0x02, and 40 is stored when that level is fatal.
  if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (value >> 8) != SSL3_AL_FATAL) return;
  auto* owner = static_cast<Owner*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ownerIndex()));
  if (owner) (*owner)->fatalAlert_ = value & 0xff;
}

}  // namespace Quellora::platform
