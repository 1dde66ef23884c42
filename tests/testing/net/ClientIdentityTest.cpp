/*
 * Tests how ClientIdentity is built from PEM or DER certificate chains and private keys, and how
 * HTTPSession uses it for mutual TLS. Credentials come from TestPKI, or from DeviceRequest, which
 * makes an RSA key and a signed PKCS#10 request and has TestPKI sign it. One test checks that PEM
 * input parses into the same DER, and another that a DER identity is presented to a
 * ReferenceService, which records its subject. A third checks that malformed or mismatched input
 * throws Error. A fourth checks that encrypted PEM input is refused with a stated reason, with no
 * pass phrase prompt.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

#include "platform/net/ClientIdentity.h"
#include "platform/net/HTTPSession.h"
#include "quellora/Error.h"
#include "testing/reference_service/ReferenceService.h"
#include "testing/reference_service/TestPKI.h"
#include "testing/support/OnATerminal.h"

namespace Quellora::platform {
namespace {

using testing::ReferenceService;
using testing::ScriptedAnswer;
using testing::TestCredential;
using testing::TestPKI;
using testing::withEncryptionHeaders;

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Uses the i2d convention twice: called with a null output it returns only the encoded length,
// which sizes the buffer, and the second call writes into it through out, advancing that pointer.
Bytes derOf(const auto* object, auto encode) {
  int length = encode(object, nullptr);
  Bytes der(static_cast<size_t>(length));
  unsigned char* out = der.data();
  encode(object, &out);
  return der;
}

// An RSA key pair and a signed PKCS#10 request for it, as a device makes them.
struct DeviceRequest {
  // Declared before request, so the key exists before the constructor body, which needs it for
  // signing.
  KeyPointer key{EVP_RSA_gen(2048), EVP_PKEY_free};
  Bytes request;

  explicit DeviceRequest(const std::string& commonName) {
    std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> csr(X509_REQ_new(), X509_REQ_free);
    X509_NAME_add_entry_by_txt(X509_REQ_get_subject_name(csr.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509_REQ_set_pubkey(csr.get(), key.get());
    // The request is signed with its own key, as PKCS#10 requires, so the request also proves
    // possession of that key.
    X509_REQ_sign(csr.get(), key.get(), EVP_sha256());
    request = derOf(csr.get(), i2d_X509_REQ);
  }
  // PKCS#1 RSAPrivateKey, the traditional form.
  Bytes traditionalKey() const { return derOf(key.get(), i2d_PrivateKey); }
};

TEST(ClientIdentity, PEMChainAndKeyBecomeDERLeafFirst) {
  TestPKI pki;
  TestCredential device = pki.issueClientCertificate("device");
  ClientIdentity identity = ClientIdentity::fromPEM(device.chainPEM(), device.privateKeyPEM());
  // Chain and key must come back as the same DER bytes TestPKI holds, with the chain in the same
  // order.
  EXPECT_EQ(identity.certificateChain(), device.chain);
  EXPECT_EQ(identity.privateKey(), device.privateKey);
}

TEST(ClientIdentity, RSAKeyAndCertificateFromASignedRequestWorkForMutualTLS) {
  TestPKI pki;
  DeviceRequest device("device-rsa");
  Bytes certificate = pki.signCertificateRequest(device.request);
  // The chain is only the leaf that TestPKI signed, and the key is in traditional form rather than
  // PKCS#8.
  ClientIdentity identity = ClientIdentity::fromDER({certificate}, device.traditionalKey());

  ReferenceService service(pki);
  service.start();
  service.script("FaceMeshUploadFunction", ScriptedAnswer::lambda(200, "{}"));
  HTTPSessionConfiguration configuration;
  configuration.clientIdentity = identity;
  // Accepts any server, since the test authority's root is not in the system store.
  configuration.serverTrust = [](const ServerTrust&) { return true; };
  auto session = HTTPSession::create(configuration);
  EXPECT_EQ(session->send({"POST", service.url("FaceMeshUploadFunction"), {}, Bytes{'{', '}'}, {}}).status, 200);
  ASSERT_EQ(service.receivedRequests().size(), 1u);
  // The service reports the subject of the certificate it received, which carries the common name
  // set in DeviceRequest.
  EXPECT_EQ(service.receivedRequests()[0].clientSubject, "CN=device-rsa");
}

TEST(ClientIdentity, RefusesWhatDoesNotParseOrDoesNotMatch) {
  TestPKI pki;
  TestCredential device = pki.issueClientCertificate("device");
  TestCredential other = pki.issueClientCertificate("other");
  // One copy is a byte short and the other has a trailing zero byte, so the parser must take each
  // DER certificate exactly, neither less nor more.
  Bytes truncated(device.leaf().begin(), device.leaf().end() - 1);
  Bytes trailing = device.leaf();
  trailing.push_back(0);

  EXPECT_THROW(ClientIdentity::fromPEM(device.chainPEM(), other.privateKeyPEM()), Error);
  // Empty chain text, a block whose content is not a certificate and text that is no key all
  // throw, as do an empty DER chain and an empty key below.
  EXPECT_THROW(ClientIdentity::fromPEM("", device.privateKeyPEM()), Error);
  EXPECT_THROW(ClientIdentity::fromPEM("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",
                                       device.privateKeyPEM()),
               Error);
  EXPECT_THROW(ClientIdentity::fromPEM(device.chainPEM(), "not a key"), Error);
  EXPECT_THROW(ClientIdentity::fromDER({}, device.privateKey), Error);
  EXPECT_THROW(ClientIdentity::fromDER({truncated}, device.privateKey), Error);
  EXPECT_THROW(ClientIdentity::fromDER({trailing}, device.privateKey), Error);
  // A valid leaf followed by a malformed second entry fails the whole chain.
  EXPECT_THROW(ClientIdentity::fromDER({device.leaf(), Bytes{0x30, 0x03}}, device.privateKey), Error);
  // A valid chain with the other credential's key, or with a broken key, is refused as a mismatch
  // or a parse failure.
  EXPECT_THROW(ClientIdentity::fromDER(device.chain, other.privateKey), Error);
  EXPECT_THROW(ClientIdentity::fromDER(device.chain, Bytes{0x30, 0x82, 0xff}), Error);
  EXPECT_THROW(ClientIdentity::fromDER(device.chain, {}), Error);
}

// `key` (PKCS#8 DER) as an encrypted PKCS#8 PEM block under the pass phrase "secret".
std::string encryptedPKCS8(const Bytes& key) {
  const unsigned char* in = key.data();
  // d2i_AutoPrivateKey detects the key type itself and advances in past what it read.
  KeyPointer parsed(d2i_AutoPrivateKey(nullptr, &in, static_cast<long>(key.size())), EVP_PKEY_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
  char secret[] = "secret";
  // With no callback and no key string, OpenSSL takes the last argument as the pass phrase; the
  // key is encrypted with AES-128-CBC.
  PEM_write_bio_PKCS8PrivateKey(out.get(), parsed.get(), EVP_aes_128_cbc(), nullptr, 0, nullptr, secret);
  char* data = nullptr;
  const long size = BIO_get_mem_data(out.get(), &data);
  // data points into the memory BIO, so it is copied into the string before out frees the BIO.
  return std::string(data, static_cast<size_t>(size));
}

// Encrypted blocks are refused with their reason, in a process that has a terminal:
// the kit asks it for no pass phrase (OpenSSL's default would, and wait).
TEST(ClientIdentity, EncryptedBlocksAreRefusedWithoutAskingForAPassPhrase) {
  TestPKI pki;
  TestCredential device = pki.issueClientCertificate("device");
  const std::string chain = device.chainPEM(), key = device.privateKeyPEM();
  const struct {
    const char* name;
    std::string chain, key, refusal;
  } cases[] = {
      {"certificate with encryption headers", withEncryptionHeaders(chain), key,
       "a certificate is encrypted (the kit asks for no pass phrase)"},
      {"key with encryption headers", chain, withEncryptionHeaders(key),
       "the private key is encrypted (the kit asks for no pass phrase)"},
      {"encrypted PKCS#8 key", chain, encryptedPKCS8(device.privateKey),
       "the private key is encrypted (the kit asks for no pass phrase)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lambda's result, either the refusal text or "accepted", is what run.output is compared
    // with; run.ended shows that the call returned rather than waiting for input.
    const testing::SaidOnATerminal run = testing::sayOnATerminal([&c] {
      try {
        ClientIdentity::fromPEM(c.chain, c.key);
        return std::string("accepted");
      } catch (const Error& error) {
        return std::string(error.what());
      }
    });
    EXPECT_TRUE(run.ended) << "still waiting after printing: " << run.output;
    // Each refusal is the Error text, which starts with the fixed prefix and says whether the
    // certificate or the key was encrypted.
    EXPECT_EQ(run.output, std::string("Invalid client identity: ") + c.refusal);
  }
}

}  // namespace
}  // namespace Quellora::platform
