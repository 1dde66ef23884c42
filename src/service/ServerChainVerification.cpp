/*
 * Verifies a server's DER chain with OpenSSL. The pins become the store's only certificates, the
 * first presented certificate is the leaf and the rest are untrusted intermediates. The check uses
 * the TLS server purpose, a partial-chain flag, a fixed time, and the host as a name or an IP
 * address. On success the verified path is re-encoded to DER; every failure returns an explanatory
 * string instead of throwing.
 */
#include "service/ServerChainVerification.h"

#include <arpa/inet.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <memory>

namespace Quellora {

namespace {
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
using Store = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)>;

// Frees each pushed certificate together with the stack, so each certificate must be released from
// its unique_ptr once it is pushed.
struct CertificateStack {
  STACK_OF(X509)* stack = sk_X509_new_null();
  ~CertificateStack() { sk_X509_pop_free(stack, X509_free); }
};

Certificate parse(const Bytes& der) {
  const unsigned char* cursor = der.data();
  Certificate certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())), X509_free);
  // Bytes after the first certificate make the parse fail, so two certificates joined together are
  // rejected.
  if (certificate && cursor != der.data() + der.size()) certificate.reset();  // trailing bytes
  return certificate;
}

Bytes encode(X509* certificate) {
  const int length = i2d_X509(certificate, nullptr);
  if (length <= 0) return {};
  Bytes der(static_cast<size_t>(length));
  unsigned char* cursor = der.data();
  i2d_X509(certificate, &cursor);
  return der;
}

bool isAddress(const std::string& host) {
  unsigned char buffer[16];
  // Tries IPv4 first, then IPv6; the 16-byte buffer fits either address and is thrown away.
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

ServerChainVerification failed(std::string why) { return ServerChainVerification{std::nullopt, std::move(why)}; }

// Server purpose, the host name or address, the given time, and anchors that
// need not be self-signed (a pinned intermediate or leaf ends the path).
bool configure(X509_STORE_CTX* context, const std::string& host, platform::TimePoint at) {
  X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context);
  if (X509_STORE_CTX_set_default(context, "ssl_server") != 1) return false;
  X509_VERIFY_PARAM_set_flags(parameters, X509_V_FLAG_PARTIAL_CHAIN);
  X509_VERIFY_PARAM_set_time(parameters, std::chrono::system_clock::to_time_t(at));
  // A literal address is matched against the certificate's IP entries, not treated as a host name.
  if (isAddress(host)) return X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) == 1;
  // Rejects wildcards inside a label, such as "f*", while a whole-label "*" can still match.
  X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  return X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), host.size()) == 1;
}
}  // namespace

ServerChainVerification ServerChainVerification::verify(const platform::ServerTrust& trust,
                                                        const std::vector<Bytes>& anchors, platform::TimePoint at) {
  if (trust.certificateChain.empty()) return failed("the server presented no certificate");
  if (trust.host.empty()) return failed("no host name to check");
  Store store(X509_STORE_new(), X509_STORE_free);
  for (const Bytes& der : anchors) {
    Certificate anchor = parse(der);
    // One unparseable pin fails the whole check instead of being skipped.
    if (!anchor || X509_STORE_add_cert(store.get(), anchor.get()) != 1) return failed("a pinned certificate does not parse");
  }
  Certificate leaf = parse(trust.certificateChain.front());
  if (!leaf) return failed("the server's certificate does not parse");
  CertificateStack presented;
  for (size_t i = 1; i < trust.certificateChain.size(); ++i) {
    Certificate certificate = parse(trust.certificateChain[i]);
    if (!certificate) return failed("a certificate of the server's chain does not parse");
    // Once the push succeeds the stack owns the certificate, so release() prevents a double free;
    // if the push fails, the unique_ptr still frees it.
    if (sk_X509_push(presented.stack, certificate.get()) <= 0) return failed("out of memory");
    certificate.release();
  }
  StoreContext context(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), presented.stack) != 1 ||
      !configure(context.get(), trust.host, at)) {
    return failed("the verifier could not be set up");
  }
  if (X509_verify_cert(context.get()) != 1) {
    return failed(X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get())));
  }
  std::vector<Bytes> chain;
  STACK_OF(X509)* verified = X509_STORE_CTX_get0_chain(context.get());
  // The chain OpenSSL built starts at the leaf and ends at the trusted store certificate, whatever
  // order the server sent.
  for (int i = 0; i < sk_X509_num(verified); ++i) chain.push_back(encode(sk_X509_value(verified, i)));
  return ServerChainVerification{std::move(chain), {}};
}

}  // namespace Quellora
