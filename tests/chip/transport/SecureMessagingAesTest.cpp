/*
 * Checks AES secure messaging against a peer built from OpenSSL's AES-ECB, AES-CBC and CMAC
 * primitives. AesPeer derives each IV by encrypting the counter block, encrypts padded data in CBC
 * mode and computes an 8-byte CMAC over the counter block and the data objects. That gives the
 * byte-exact commands and answers a SecureMessaging with the same keys and counter must produce or
 * accept. Each call to protect or unprotect advances the counter, so the expected values use
 * consecutive counter values.
 */
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <memory>
#include <string>

#include "chip/transport/SecureMessaging.h"
#include "tests/chip/transport/TransportTestSupport.h"

// AES secure messaging against a peer computed with OpenSSL directly.
namespace Quellora {
namespace {

using platform::CommandApdu;
using transporttest::hex;

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// ISO padding always appends 0x80 and then zeros to a multiple of 16, so a full block grows by one
// block: 16 bytes become 32, and 2 bytes become 16.
Bytes padTo16(Bytes bytes) {
  bytes.push_back(0x80);
  while (bytes.size() % 16 != 0) bytes.push_back(0x00);
  return bytes;
}

// Key sizes other than 16 and 24 bytes all select the 256-bit cipher.
const EVP_CIPHER* aesCipher(size_t keySize, bool cbc) {
  switch (keySize) {
    case 16: return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24: return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    default: return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
  }
}

// Runs one whole AES operation in a single update; the IV is only passed in CBC mode, and an empty
// IV is given for ECB.
Bytes evpCrypt(const Bytes& key, const Bytes& iv, const Bytes& data, bool cbc, bool encrypt) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  EXPECT_EQ(EVP_CipherInit_ex(context.get(), aesCipher(key.size(), cbc), nullptr, key.data(), cbc ? iv.data() : nullptr,
                              encrypt ? 1 : 0),
            1);
  // Padding is turned off because callers pad with padTo16 themselves, so `data` must already be a
  // multiple of 16 bytes.
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  // Leaves one spare block for EVP_CipherFinal_ex; the buffer is then cut back to the bytes
  // actually written.
  Bytes out(data.size() + 16);
  int written = 0;
  int last = 0;
  EXPECT_EQ(EVP_CipherUpdate(context.get(), out.data(), &written, data.data(), static_cast<int>(data.size())), 1);
  EXPECT_EQ(EVP_CipherFinal_ex(context.get(), out.data() + written, &last), 1);
  out.resize(static_cast<size_t>(written + last));
  return out;
}

// AES-CMAC over `message`, cut to its first 8 bytes, which is the checksum length that DO'8E'
// carries here.
Bytes cmac8(const Bytes& key, const Bytes& message) {
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "CMAC", nullptr), EVP_MAC_free);
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context(EVP_MAC_CTX_new(mac.get()), EVP_MAC_CTX_free);
  // The CMAC cipher name follows the key length: 16 bytes give "AES-128-CBC" and 32 bytes give
  // "AES-256-CBC".
  std::string cipher = "AES-" + std::to_string(key.size() * 8) + "-CBC";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipher.data(), 0), OSSL_PARAM_END};
  EXPECT_EQ(EVP_MAC_init(context.get(), key.data(), key.size(), params), 1);
  EXPECT_EQ(EVP_MAC_update(context.get(), message.data(), message.size()), 1);
  Bytes out(16);
  size_t length = 0;
  EXPECT_EQ(EVP_MAC_final(context.get(), out.data(), &length, out.size()), 1);
  out.resize(8);
  return out;
}

// The other end of an AES session, built from the ICAO 9303 definitions.
struct AesPeer {
  Bytes ksenc;
  Bytes ksmac;

  // The counter, big-endian, in the last 8 bytes of a zero block; for example 0xFF gives fifteen
  // zero bytes followed by FF.
  Bytes counterBlock(uint64_t ssc) const {
    Bytes block(16, 0x00);
    for (size_t i = 0; i < 8; ++i) block[15 - i] = static_cast<uint8_t>(ssc >> (8 * i));
    return block;
  }
  // The IV is the counter block encrypted in ECB mode under KSenc, so each counter value gives its
  // own IV.
  Bytes encrypt(uint64_t ssc, const Bytes& data) const {
    Bytes iv = evpCrypt(ksenc, {}, counterBlock(ssc), false, true);
    return evpCrypt(ksenc, iv, padTo16(data), true, true);
  }
  Bytes decrypt(uint64_t ssc, const Bytes& cryptogram) const {
    Bytes iv = evpCrypt(ksenc, {}, counterBlock(ssc), false, true);
    return evpCrypt(ksenc, iv, cryptogram, true, false);
  }
  // The protected short-form command for header INS P1 P2, data and DO'97'.
  Bytes protectedCommand(uint64_t ssc, const Bytes& insP1P2, const Bytes& data, const Bytes& do97) const {
    // The MAC covers the header with its class byte set to 0C, padded to a full block.
    Bytes header = padTo16(concat({{0x0C}, insP1P2}));
    Bytes do87;
    if (!data.empty()) {
      Bytes cryptogram = encrypt(ssc, data);
      do87 = concat({{0x87, static_cast<uint8_t>(cryptogram.size() + 1), 0x01}, cryptogram});
    }
    // The checksum input is the counter block, then the padded header, DO'87' and DO'97', all
    // padded together once more.
    Bytes cc = cmac8(ksmac, padTo16(concat({counterBlock(ssc), header, do87, do97})));
    Bytes body = concat({do87, do97, {0x8E, 0x08}, cc});
    return concat({{0x0C}, insP1P2, {static_cast<uint8_t>(body.size())}, body, {0x00}});
  }
  ResponseAPDU protectedAnswer(uint64_t ssc, const Bytes& data) const {
    Bytes do87;
    if (!data.empty()) {
      Bytes cryptogram = encrypt(ssc, data);
      do87 = concat({{0x87, static_cast<uint8_t>(cryptogram.size() + 1), 0x01}, cryptogram});
    }
    // The peer always reports 90 00 inside DO'99'.
    Bytes do99{0x99, 0x02, 0x90, 0x00};
    Bytes cc = cmac8(ksmac, padTo16(concat({counterBlock(ssc), do87, do99})));
    return {concat({do87, do99, {0x8E, 0x08}, cc}), 0x90, 0x00};
  }
};

const char* const kKeys[] = {
    "2B7E151628AED2A6ABF7158809CF4F3C",
    "8E73B0F7DA0E6452C810F32B809079E562F8EAD2522C6B7B",
    "603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4",
};

TEST(SecureMessagingAesTest, CommandsAndAnswersMatchAnIndependentComputation) {
  const uint64_t start = 0x00000000000000FE;  // the counter carries into the next byte
  for (const char* keyText : kKeys) {
    SCOPED_TRACE(keyText);
    Bytes kenc = hex(keyText);
    Bytes kmac = kenc;
    // XOR with 0x5A gives a MAC key that differs from the encryption key, so swapping the two keys
    // would change the output.
    for (uint8_t& byte : kmac) byte ^= 0x5A;
    AesPeer peer{kenc, kmac};
    SecureMessaging sm(SecureMessagingSupportedAlgorithms::AES, kenc, kmac, hex("00000000000000FE"));
    // For AES the padding length is the 16-byte block size, not the 8 bytes used with 3DES.
    EXPECT_EQ(sm.padLength(), 16u);

    // SELECT: data, no Le.
    CommandApdu select(0x00, 0xA4, 0x02, 0x0C, hex("011E"), -1);
    // Each protect and each unprotect takes the next counter value, so the SELECT uses FF and its
    // answer uses 100.
    EXPECT_EQ(sm.protect(select).bytes(), peer.protectedCommand(start + 1, hex("A4020C"), hex("011E"), {}));
    EXPECT_EQ(sm.unprotect(peer.protectedAnswer(start + 2, {})), (ResponseAPDU{{}, 0x90, 0x00}));

    // READ BINARY: Le, no data; a 37-byte answer spans three blocks.
    CommandApdu read(0x00, 0xB0, 0x00, 0x04, {}, 37);
    // Le 37 is 0x25, so DO'97' is 97 01 25.
    EXPECT_EQ(sm.protect(read).bytes(), peer.protectedCommand(start + 3, hex("B00004"), {}, hex("970125")));
    Bytes plain(37);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7 + 1);
    EXPECT_EQ(sm.unprotect(peer.protectedAnswer(start + 4, plain)), (ResponseAPDU{plain, 0x90, 0x00}));

    // Command data and Le together; exactly one block of data gains a block of padding.
    CommandApdu internal(0x00, 0x88, 0x00, 0x00, hex("00112233445566778899AABBCCDDEEFF"), 256);
    // 16 bytes of data pad to 32, and Le 256 is encoded as the single byte 00.
    Bytes expected = peer.protectedCommand(start + 5, hex("880000"), internal.data(), hex("970100"));
    Bytes produced = sm.protect(internal).bytes();
    EXPECT_EQ(produced, expected);
    // The peer reads the command back: DO'87' at offset 5 holds 01 and a 32-byte cryptogram.
    ASSERT_GE(produced.size(), 40u);
    EXPECT_EQ(produced[5], 0x87);
    // The length 0x21 is the 01 indicator plus the 32-byte cryptogram, so the cryptogram covers
    // offsets 8 to 39.
    EXPECT_EQ(produced[6], 0x21);
    Bytes cryptogram(produced.begin() + 8, produced.begin() + 40);
    EXPECT_EQ(peer.decrypt(start + 5, cryptogram), padTo16(internal.data()));
    // Six counter steps from FE end at 0x103 after the carry.
    EXPECT_EQ(sm.ssc(), hex("0000000000000103"));
  }
}

TEST(SecureMessagingAesTest, AnswerWithAChangedBitFailsTheChecksum) {
  Bytes kenc = hex(kKeys[0]);
  AesPeer peer{kenc, kenc};
  // The answer is sealed with counter 2; each session below starts at 1 and advances to 2 before
  // it checks the answer.
  ResponseAPDU good = peer.protectedAnswer(2, hex("0102030405"));
  for (size_t i = 0; i < good.data.size(); ++i) {
    if (i == 1 || i == good.data.size() - 9) continue;  // length bytes change the layout, not just the content
    SCOPED_TRACE(i);
    ResponseAPDU bad = good;
    bad.data[i] ^= 0x01;
    SecureMessaging sm(SecureMessagingSupportedAlgorithms::AES, kenc, kenc, hex("0000000000000001"));
    auto kind = chipErrorOf([&] { sm.unprotect(bad); });
    ASSERT_TRUE(kind.has_value());
    EXPECT_TRUE(*kind == ZUDIvevaravIrarazError::Kind::InvalidResponseChecksum ||
                *kind == ZUDIvevaravIrarazError::Kind::MissingMandatoryFields ||
                *kind == ZUDIvevaravIrarazError::Kind::D087Malformed);
    // The counter has advanced even though the answer was refused.
    EXPECT_EQ(sm.ssc(), hex("0000000000000002"));
  }
}

TEST(SecureMessagingAesTest, AKeyAesRefusesIsNeverUsedForSending) {
  // With a 20-byte key neither the IV nor the cryptogram can be made.
  SecureMessaging sm(SecureMessagingSupportedAlgorithms::AES, Bytes(20, 0x11), Bytes(16, 0x22), Bytes(8, 0x00));
  // A 20-byte key is not a valid AES key length, so protection reports UnableToProtectAPDU rather
  // than sending anything.
  EXPECT_EQ(chipErrorOf([&] { sm.protect(CommandApdu(0x00, 0xA4, 0x02, 0x0C, hex("011E"), -1)); }),
            ZUDIvevaravIrarazError::Kind::UnableToProtectAPDU);
  // A MAC key AES refuses fails protection too, also for a command without data.
  SecureMessaging badMac(SecureMessagingSupportedAlgorithms::AES, Bytes(16, 0x11), Bytes(5, 0x22), Bytes(8, 0x00));
  EXPECT_EQ(chipErrorOf([&] { badMac.protect(CommandApdu(0x00, 0xB0, 0x00, 0x00, {}, 4)); }),
            ZUDIvevaravIrarazError::Kind::UnableToProtectAPDU);
}

}  // namespace
}  // namespace Quellora
