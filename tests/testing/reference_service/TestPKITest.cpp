/*
 * Checks the test PKI's certificates with OpenSSL itself, not with the code under test. `parse`
 * turns DER bytes into an X509 object. `verify` builds a store holding one trust anchor, adds the
 * rest of the chain as untrusted certificates, and returns OpenSSL's verification code so each
 * test can expect a specific failure. The tests cover server chains and their options, client
 * certificates issued from the root, signing of certificate requests and refusal of damaged ones,
 * and the PEM forms.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>

#include "quellora/Error.h"
#include "testing/reference_service/TestPKI.h"

namespace Quellora::testing {
namespace {

using X509Pointer = std::unique_ptr<X509, decltype(&X509_free)>;

// Returns a null pointer when the DER does not parse. `d2i_X509` advances `in`, which is a copy,
// so `der` is left as it was.
X509Pointer parse(const Bytes& der) {
  const unsigned char* in = der.data();
  return X509Pointer(d2i_X509(nullptr, &in, static_cast<long>(der.size())), X509_free);
}

// OpenSSL's verdict on `chain` (leaf first) with `anchor` as the only trust
// anchor, for `purpose` and, when given, the host name or address.
int verify(const std::vector<Bytes>& chain, const Bytes& anchor, int purpose, const std::string& host = "",
           const std::string& address = "") {
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  X509_STORE_add_cert(store.get(), parse(anchor).get());
  std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> untrusted(
      sk_X509_new_null(), [](STACK_OF(X509)* stack) { sk_X509_pop_free(stack, X509_free); });
  // Entries after the leaf are offered as untrusted intermediates. `release` hands each
  // certificate to the stack, whose deleter frees them all.
  for (size_t i = 1; i < chain.size(); ++i) sk_X509_push(untrusted.get(), parse(chain[i]).release());
  X509Pointer leaf = parse(chain.front());
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get());
  X509_STORE_CTX_set_purpose(context.get(), purpose);
  X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
  // A host or address is checked only when given. With both empty, only the chain, the validity
  // period and the purpose are checked.
  if (!host.empty()) X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), 0);
  if (!address.empty()) X509_VERIFY_PARAM_set1_ip_asc(parameters, address.c_str());
  // Returns `X509_V_OK` on success and otherwise the context's specific error code, for example
  // `X509_V_ERR_HOSTNAME_MISMATCH`.
  return X509_verify_cert(context.get()) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(context.get());
}

TEST(TestPKI, ServerChainVerifiesUpToTheRootForItsNamesOnly) {
  TestPKI pki;
  TestCredential server = pki.issueServerCertificate();
  // A default server chain holds three certificates: leaf, intermediate, then root.
  ASSERT_EQ(server.chain.size(), 3u);
  EXPECT_EQ(server.chain[1], pki.intermediateCertificate());
  EXPECT_EQ(server.chain[2], pki.rootCertificate());

  EXPECT_EQ(verify(server.chain, pki.rootCertificate(), X509_PURPOSE_SSL_SERVER, "localhost"), X509_V_OK);
  EXPECT_EQ(verify(server.chain, pki.rootCertificate(), X509_PURPOSE_SSL_SERVER, "", "127.0.0.1"), X509_V_OK);
  EXPECT_EQ(verify(server.chain, pki.rootCertificate(), X509_PURPOSE_SSL_SERVER, "example.com"),
            X509_V_ERR_HOSTNAME_MISMATCH);
  EXPECT_EQ(verify(server.chain, pki.rootCertificate(), X509_PURPOSE_SSL_SERVER, "", "127.0.0.2"),
            X509_V_ERR_IP_ADDRESS_MISMATCH);
  // The chain is otherwise valid, so checking it for client use fails on purpose alone, not on
  // trust.
  EXPECT_EQ(verify(server.chain, pki.rootCertificate(), X509_PURPOSE_SSL_CLIENT), X509_V_ERR_INVALID_PURPOSE);
  TestPKI other("Other");
  // Another PKI has its own root, so no path reaches that anchor. Only the failure is checked, not
  // its exact code.
  EXPECT_NE(verify(server.chain, other.rootCertificate(), X509_PURPOSE_SSL_SERVER), X509_V_OK);
}

TEST(TestPKI, ServerOptionsChangeNamesValidityAndChainLength) {
  TestPKI pki;
  TestPKI::ServerOptions options;
  options.dnsNames = {"api.example.test"};
  // With the root left out the chain holds leaf and intermediate only, yet it still verifies,
  // because the root is supplied as the anchor.
  options.ipAddresses = {};
  options.includeRoot = false;
  TestCredential renamed = pki.issueServerCertificate(options);
  EXPECT_EQ(renamed.chain.size(), 2u);
  EXPECT_EQ(verify(renamed.chain, pki.rootCertificate(), X509_PURPOSE_SSL_SERVER, "api.example.test"), X509_V_OK);
  EXPECT_EQ(verify(renamed.chain, pki.rootCertificate(), X509_PURPOSE_SSL_SERVER, "localhost"),
            X509_V_ERR_HOSTNAME_MISMATCH);

  TestPKI::ServerOptions old;
  old.validity = CertificateValidity::expired();
  // No host is given, so expiry is the only thing that can fail here.
  EXPECT_EQ(verify(pki.issueServerCertificate(old).chain, pki.rootCertificate(), X509_PURPOSE_SSL_SERVER),
            X509_V_ERR_CERT_HAS_EXPIRED);
}

TEST(TestPKI, ClientCertificatesComeFromTheRootForClientUse) {
  TestPKI pki;
  TestCredential client = pki.issueClientCertificate("device-9");
  // Client certificates are signed by the root directly, so the chain is leaf plus root, with no
  // intermediate.
  ASSERT_EQ(client.chain.size(), 2u);
  EXPECT_EQ(client.chain[1], pki.rootCertificate());
  EXPECT_EQ(verify(client.chain, pki.rootCertificate(), X509_PURPOSE_SSL_CLIENT), X509_V_OK);
  EXPECT_EQ(verify(client.chain, pki.rootCertificate(), X509_PURPOSE_SSL_SERVER), X509_V_ERR_INVALID_PURPOSE);
}

TEST(TestPKI, SignsAWellSignedRequestAndRefusesOthers) {
  TestPKI pki;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> request(X509_REQ_new(), X509_REQ_free);
  X509_NAME_add_entry_by_txt(X509_REQ_get_subject_name(request.get()), "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>("device-csr"), -1, -1, 0);
  X509_REQ_set_pubkey(request.get(), key.get());
  X509_REQ_sign(request.get(), key.get(), EVP_sha256());
  // The first `i2d_X509_REQ` call, given a null output, only measures the size. The second writes
  // into `der` through `out`, which it advances.
  Bytes der(static_cast<size_t>(i2d_X509_REQ(request.get(), nullptr)));
  unsigned char* out = der.data();
  i2d_X509_REQ(request.get(), &out);

  Bytes issued = pki.signCertificateRequest(der);
  X509Pointer certificate = parse(issued);
  ASSERT_TRUE(certificate);
  // The issued certificate keeps the request's public key and subject, and it verifies alone
  // against the root.
  EXPECT_EQ(EVP_PKEY_eq(X509_get0_pubkey(certificate.get()), key.get()), 1);
  EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(certificate.get()), X509_REQ_get_subject_name(request.get())), 0);
  EXPECT_EQ(verify({issued}, pki.rootCertificate(), X509_PURPOSE_SSL_CLIENT), X509_V_OK);

  // Guarantees the index `der.size() - 5` exists. For a 300-byte request, byte 295, near the end
  // in the signature, is flipped.
  ASSERT_GT(der.size(), 64u);
  Bytes tampered;  // one bit flipped inside the signature
  for (size_t i = 0; i < der.size(); ++i) tampered.push_back(i + 5 == der.size() ? der[i] ^ 0x01 : der[i]);
  Bytes trailing = der;
  trailing.push_back(0);
  // A broken signature, a trailing extra byte, a 20-byte truncation and empty input must each
  // throw `Error`.
  EXPECT_THROW(pki.signCertificateRequest(tampered), Error);
  EXPECT_THROW(pki.signCertificateRequest(trailing), Error);
  EXPECT_THROW(pki.signCertificateRequest(Bytes(der.begin(), der.begin() + 20)), Error);
  EXPECT_THROW(pki.signCertificateRequest({}), Error);
}

TEST(TestPKI, PEMFormsHoldTheSameBytes) {
  TestPKI pki;
  TestCredential server = pki.issueServerCertificate();
  std::string pem = server.chainPEM();
  // The PEM text starts with a certificate block at offset 0, with nothing before it.
  EXPECT_EQ(pem.find("-----BEGIN CERTIFICATE-----\n"), 0u);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  // The blocks are read in turn from one BIO, so the PEM order must match the chain order, leaf
  // first.
  for (const Bytes& expected : server.chain) {
    X509Pointer read(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
    ASSERT_TRUE(read);
    EXPECT_EQ(X509_cmp(read.get(), parse(expected).get()), 0);
  }
  std::string keyPEM = server.privateKeyPEM();
  std::unique_ptr<BIO, decltype(&BIO_free)> keyBIO(BIO_new_mem_buf(keyPEM.data(), static_cast<int>(keyPEM.size())),
                                                   BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PrivateKey(keyBIO.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  ASSERT_TRUE(key);
  // The PEM key must be the private half of the leaf's public key.
  EXPECT_EQ(X509_check_private_key(parse(server.leaf()).get(), key.get()), 1);
}

}  // namespace
}  // namespace Quellora::testing
