/*
 * Checks the RSA key wrapper against OpenSSL: key generation, export and import of PKCS#1 DER,
 * PKCS#1 v1.5 signatures over SHA-256, and stopping key generation when its task is cancelled.
 * Most tests share the one key from sharedTestKey, so the slow 2048-bit generation runs once per
 * process; only TwoGeneratedKeysDiffer and the cancellation test generate their own. Keys reach
 * OpenSSL through toOpenSSL, which reads the key back from its DER, so every OpenSSL-side check
 * here also depends on externalRepresentation being correct.
 */
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <atomic>
#include <string>
#include <thread>

#include "ServiceTestSupport.h"
#include "platform/Task.h"
#include "quellora/Error.h"
#include "service/RSAKey.h"

using namespace Quellora;
using namespace Quellora::testing;

namespace {
// Returns true only when both the verify setup and the SHA-256 check return exactly 1, so
// OpenSSL's 0 for a bad signature and its negative error returns both count as a failed
// verification.
bool verifies(EVP_PKEY* key, const Bytes& signature, const Bytes& message) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  return EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) == 1 &&
         EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}
}  // namespace

TEST(RSAKey, GeneratedKeyIs2048BitsWithExponent65537) {
  const RSAKey& key = sharedTestKey();
  EXPECT_EQ(key.keyClass(), RSAKey::KeyClass::privateKey);
  EvpKey openSSL = toOpenSSL(key);
  // A null key here would make EVP_PKEY_get_bits dereference nothing, so this is an ASSERT that
  // stops the test rather than an EXPECT.
  ASSERT_TRUE(openSSL);
  EXPECT_EQ(EVP_PKEY_get_bits(openSSL.get()), 2048);

  const RSAKey publicKey = key.publicKey().value();
  EXPECT_EQ(publicKey.keyClass(), RSAKey::KeyClass::publicKey);
  // RSAPublicKey: SEQUENCE { INTEGER modulus (257 octets with its sign octet), INTEGER 65537 }.
  const Bytes pkcs1 = publicKey.externalRepresentation().value();
  // The length adds up as 9 + 256 + 5 = 270: the nine-byte head checked next ends with the sign
  // octet, 256 modulus bytes follow, and the last five bytes are the exponent INTEGER.
  ASSERT_EQ(pkcs1.size(), 270u);
  EXPECT_EQ(Bytes(pkcs1.begin(), pkcs1.begin() + 9), fromHex("30 82 01 0A 02 82 01 01 00"));
  EXPECT_EQ(Bytes(pkcs1.end() - 5, pkcs1.end()), fromHex("02 03 01 00 01"));
  // Private and public exports must differ, which shows that the export follows the key class
  // rather than always writing the public part.
  EXPECT_NE(key.externalRepresentation(), publicKey.externalRepresentation());
}

// Costs one extra full 2048-bit generation; comparing the public DER of the two keys is enough,
// because equal moduli would give equal public exports.
TEST(RSAKey, TwoGeneratedKeysDiffer) {
  EXPECT_NE(RSAKey::generate(2048).publicKey()->externalRepresentation(),
            sharedTestKey().publicKey()->externalRepresentation());
}

TEST(RSAKey, ExternalRepresentationRoundTrips) {
  const RSAKey& key = sharedTestKey();
  const Bytes privateDER = key.externalRepresentation().value();
  const auto restored = RSAKey::fromExternalRepresentation(privateDER, RSAKey::KeyClass::privateKey);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->externalRepresentation(), privateDER);
  EXPECT_EQ(restored->publicKey()->externalRepresentation(), key.publicKey()->externalRepresentation());

  const Bytes publicDER = key.publicKey()->externalRepresentation().value();
  const auto publicRestored = RSAKey::fromExternalRepresentation(publicDER, RSAKey::KeyClass::publicKey);
  ASSERT_TRUE(publicRestored);
  EXPECT_EQ(publicRestored->externalRepresentation(), publicDER);
}

TEST(RSAKey, MalformedRepresentationsAreRefused) {
  const Bytes privateDER = sharedTestKey().externalRepresentation().value();
  const Bytes publicDER = sharedTestKey().publicKey()->externalRepresentation().value();
  const struct {
    Bytes der;
    RSAKey::KeyClass keyClass;
  } rows[] = {
      {{}, RSAKey::KeyClass::privateKey},
      {{}, RSAKey::KeyClass::publicKey},
      {fromHex("30 03 02 01 00"), RSAKey::KeyClass::publicKey},
      {Bytes(privateDER.begin(), privateDER.end() - 1), RSAKey::KeyClass::privateKey},
      {concat(privateDER, {0x00}), RSAKey::KeyClass::privateKey},
      {concat(publicDER, {0x00}), RSAKey::KeyClass::publicKey},
      {publicDER, RSAKey::KeyClass::privateKey},
  };
  // Each row must be refused: empty input for either class, a SEQUENCE too short to be a key,
  // private DER missing its last byte, valid DER followed by one trailing zero byte, and public
  // DER offered as a private key. The streamed size tells which row failed.
  for (const auto& row : rows) {
    EXPECT_FALSE(RSAKey::fromExternalRepresentation(row.der, row.keyClass)) << row.der.size();
  }
}

TEST(RSAKey, SignaturesArePKCS1v15WithSHA256) {
  const RSAKey& key = sharedTestKey();
  const Bytes message{'q', 'u', 'e', 'l', 'l', 'o', 'r', 'a'};
  const Bytes signature = key.createSignature(message).value();
  // A 2048-bit modulus is 256 bytes, and a PKCS#1 v1.5 signature is always exactly the modulus
  // length.
  EXPECT_EQ(signature.size(), 256u);
  EXPECT_EQ(key.createSignature(message), signature);  // deterministic padding

  EvpKey openSSL = toOpenSSL(key.publicKey().value());
  ASSERT_TRUE(openSSL);
  EXPECT_TRUE(verifies(openSSL.get(), signature, message));
  EXPECT_FALSE(verifies(openSSL.get(), signature, Bytes{'o', 't', 'h', 'e', 'r'}));

  // The recovered encoded message is the PKCS#1 v1.5 block around the SHA-256 DigestInfo.
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(openSSL.get(), nullptr),
                                                                        EVP_PKEY_CTX_free);
  ASSERT_EQ(EVP_PKEY_verify_recover_init(context.get()), 1);
  // With RSA_NO_PADDING, verify_recover hands back the raw 256-byte block instead of stripping it,
  // so its layout can be checked byte by byte below.
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING), 1);
  Bytes block(256);
  size_t length = block.size();
  ASSERT_EQ(EVP_PKEY_verify_recover(context.get(), block.data(), &length, signature.data(), signature.size()), 1);
  ASSERT_EQ(length, 256u);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 2), fromHex("00 01"));
  const Bytes digestInfoPrefix = fromHex("00 30 31 30 0D 06 09 60 86 48 01 65 03 04 02 01 05 00 04 20");
  // The layout covers the block exactly, 2 + 202 + 20 + 32 = 256: two leading bytes, padding at
  // offsets 2 through 203, the 20-byte prefix at 204 through 223 (its first byte is the zero
  // separator), and the digest at 224 through 255.
  EXPECT_EQ(Bytes(block.begin() + 204, block.begin() + 224), digestInfoPrefix);
  // All 202 padding bytes must be 0xFF; a single other value would lower the count.
  EXPECT_EQ(std::count(block.begin() + 2, block.begin() + 204, 0xFF), 202);
  Bytes digest(32);
  unsigned int digestLength = 0;
  // Recomputes SHA-256 of the same message on the OpenSSL side, so the last 32 bytes are compared
  // against an independent digest.
  EVP_Digest(message.data(), message.size(), digest.data(), &digestLength, EVP_sha256(), nullptr);
  EXPECT_EQ(Bytes(block.begin() + 224, block.end()), digest);
}

TEST(RSAKey, APublicKeyCannotSign) {
  // A key of the public class holds no private part, so createSignature gives a result that tests
  // false instead of signature bytes.
  EXPECT_FALSE(sharedTestKey().publicKey()->createSignature(Bytes{1, 2, 3}));
}

// The enrolment generates its key in a task: once that task is cancelled (an exit,
// for one) the generation stops at its next candidate instead of running on.
TEST(RSAKey, GenerationInACancelledTaskStopsWithAnError) {
  // Set only after the task has seen its own cancellation, so the final check shows that generate
  // really ran inside a task that was already cancelled.
  std::atomic<bool> cancelled = false;
  std::string failure;
  const auto task = platform::Task::run([&] {
    while (!platform::Task::currentIsCancelled()) std::this_thread::yield();
    cancelled = true;
    try {
      RSAKey::generate(2048);
    } catch (const Error& error) {
      failure = error.what();
    }
  });
  task.cancel();
  task.wait();
  EXPECT_TRUE(cancelled);
  // The exact text matters: it shows the error came from the cancellation check inside generation,
  // not from some other failure.
  EXPECT_EQ(failure, "RSA key generation failed: cancelled");
}
