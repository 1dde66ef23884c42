/*
 * Tests chip authentication and active authentication on a virtual chip built by TestPassport.
 * ChipSession first selects the application and runs BAC, so that later commands travel under
 * secure messaging. For chip authentication, the test takes the chip's public key from DG14 and
 * generates an ephemeral key on its domain. It sends that key by MSE alone or by MSE and GENERAL
 * AUTHENTICATE, switches the reader to keys derived from the shared secret, and reads DG1 to prove
 * that the chip switched too. Active authentication answers are checked with OpenSSL against the
 * DG15 key, and error cases check the status word and whether the old session survives.
 */
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "HexBytes.h"
#include "ReaderSession.h"
#include "testing/virtual_chip/ChipCrypto.h"
#include "testing/virtual_chip/Der.h"
#include "testing/virtual_chip/TestPassport.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora::testing {
namespace {

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

Pkey publicKeyOf(const Bytes& spki) {
  // d2i_PUBKEY advances the pointer it is given, so a local cursor is passed. A parse failure
  // yields an empty Pkey.
  const unsigned char* cursor = spki.data();
  return Pkey(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(spki.size())), EVP_PKEY_free);
}

// The chip-authentication public key from DG14 (first SubjectPublicKeyInfo found).
Pkey chipAuthKey(const TestPassport& passport) {
  // Tlv::read returns content without its header. The key sequence is therefore wrapped again with
  // tag 0x30 before it is parsed as SubjectPublicKeyInfo.
  auto dg14 = Tlv::read(passport.dataGroup(14));
  auto set = Tlv::read(dg14->value);
  auto infos = Tlv::readAll(set->value);
  for (const auto& info : *infos) {
    auto fields = Tlv::readAll(info.value);
    if (fields->size() >= 2 && fields->at(1).tag == 0x30) {
      return publicKeyOf(Tlv::encode(0x30, fields->at(1).value));
    }
  }
  // An empty Pkey when no info has a SEQUENCE as its second field; the callers assert on it.
  return Pkey(nullptr, EVP_PKEY_free);
}

struct Ephemeral {
  Bytes publicKey;
  Bytes secret;
};

// Terminal key pair on the chip key's domain, and the agreed secret.
Ephemeral agreeWith(EVP_PKEY* chipKey) {
  // The context is made from the chip's key, so keygen uses the chip key's curve or DH group.
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> gen(EVP_PKEY_CTX_new(chipKey, nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* raw = nullptr;
  EVP_PKEY_keygen_init(gen.get());
  EVP_PKEY_keygen(gen.get(), &raw);
  Pkey mine(raw, EVP_PKEY_free);
  Ephemeral out;
  unsigned char* encoded = nullptr;
  // For an EC key this is the encoded point; for DH it is the public value. Either way it is what
  // the chip receives.
  size_t size = EVP_PKEY_get1_encoded_public_key(mine.get(), &encoded);
  out.publicKey.assign(encoded, encoded + size);
  OPENSSL_free(encoded);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> derive(EVP_PKEY_CTX_new(mine.get(), nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY_derive_init(derive.get());
  // For DH the secret is padded to the length of the prime. An unpadded secret with leading zero
  // bytes would be shorter and would derive keys that differ from the chip's.
  if (!EVP_PKEY_is_a(chipKey, "EC")) EVP_PKEY_CTX_set_dh_pad(derive.get(), 1);
  EVP_PKEY_derive_set_peer(derive.get(), chipKey);
  // The first call only reports the maximum size. The second fills the buffer and may lower size,
  // hence the final resize.
  EVP_PKEY_derive(derive.get(), nullptr, &size);
  out.secret.resize(size);
  EVP_PKEY_derive(derive.get(), out.secret.data(), &size);
  out.secret.resize(size);
  return out;
}

class ChipSession : public ::testing::Test {
 protected:
  // The fixed RND.IFD and K.IFD make every session deterministic. reader_ keeps a reference to
  // *chip_, and being declared last it is destroyed before the chip.
  void open(const TestPassportOptions& options) {
    passport_ = std::make_unique<TestPassport>(TestPassport::make(TestPassport::specimenMrz(), options));
    chip_ = passport_->chip();
    reader_ = std::make_unique<ReaderSession>(*chip_);
    ASSERT_EQ(reader_->send(ReaderSession::command(0x00, 0xA4, 0x04, 0x0C, hexBytes("A0000002471001"))).sw, 0x9000);
    ASSERT_TRUE(reader_->basicAccessControl(passport_->mrzKey(), hexBytes("1122334455667788"), Bytes(16, 0x5A)));
  }
  ReaderSession::Answer send(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, const Bytes& data,
                             std::optional<size_t> ne = std::nullopt) {
    return reader_->send(ReaderSession::command(cla, ins, p1, p2, data, ne));
  }

  std::unique_ptr<TestPassport> passport_;
  std::unique_ptr<VirtualChip> chip_;
  std::unique_ptr<ReaderSession> reader_;
};

struct ChipAuthCase {
  const char* name;
  std::string protocolOid;
  int parameterId;
  bool chainingBit;  // whether the terminal marks all but the last GENERAL AUTHENTICATE as chained
};

void PrintTo(const ChipAuthCase& c, std::ostream* os) { *os << c.name; }

class ChipAuthentication : public ChipSession, public ::testing::WithParamInterface<ChipAuthCase> {};

TEST_P(ChipAuthentication, NewSessionKeysFromTheDg14KeyReadDg1) {
  const ChipAuthCase& c = GetParam();
  TestPassportOptions options;
  options.chipAuthentication = TestPassportOptions::ChipAuthentication{c.protocolOid, c.parameterId, 1};
  open(options);
  Pkey chipKey = chipAuthKey(*passport_);
  ASSERT_TRUE(chipKey);
  Ephemeral mine = agreeWith(chipKey.get());
  // The last arc of the protocol OID selects the cipher. 1 is 3DES, 2 is AES-128, 3 is AES-192 and
  // 4 is AES-256 (see bits below); for example "...3.2.4" gives AES with 256 bits.
  const bool tripleDes = c.protocolOid.back() == '1';
  if (tripleDes) {
    // The 3DES variants use MSE:SET KAT (P2 A6), which carries the ephemeral key (0x91) and key id
    // 1 (0x84). Key agreement then needs no GENERAL AUTHENTICATE.
    Bytes kat = Der::join({Tlv::encode(0x91, mine.publicKey), Tlv::encode(0x84, {0x01})});
    ASSERT_EQ(send(0x00, 0x22, 0x41, 0xA6, kat, 256).sw, 0x9000);
  } else {
    // The AES variants send MSE:SET AT (P2 A4) with the protocol OID and key id. The ephemeral key
    // follows in GENERAL AUTHENTICATE as 7C{80 key}.
    Bytes at = Der::join({Tlv::encode(0x80, Der::oidContent(c.protocolOid)), Tlv::encode(0x84, {0x01})});
    ASSERT_EQ(send(0x00, 0x22, 0x41, 0xA4, at, 256).sw, 0x9000);
    Bytes object = Tlv::encode(0x80, mine.publicKey);
    // The key object goes in 224-byte pieces, offset 0 to 223, then 224 onwards, and so on. A
    // piece is last once offset + 224 reaches the size. With chainingBit every piece but the last
    // has CLA 0x10; without it every piece uses 0x00. Each piece must be answered with empty data
    // 7C00.
    for (size_t offset = 0; offset < object.size(); offset += 224) {
      const bool last = offset + 224 >= object.size();
      Bytes segment(object.begin() + static_cast<std::ptrdiff_t>(offset),
                    object.begin() + static_cast<std::ptrdiff_t>(std::min(object.size(), offset + 224)));
      auto answer = send(last || !c.chainingBit ? 0x00 : 0x10, 0x86, 0x00, 0x00, Tlv::encode(0x7C, segment), 256);
      ASSERT_EQ(answer.sw, 0x9000);
      EXPECT_EQ(hexText(answer.data), "7C00");
    }
  }
  const CipherFamily family = tripleDes ? CipherFamily::tripleDes : CipherFamily::aes;
  const int bits = c.protocolOid.back() == '3' ? 192 : c.protocolOid.back() == '4' ? 256 : 128;
  // Encryption and MAC keys are derived from the shared secret with counters 1 and 2, and the send
  // sequence counter restarts at 0. readFile only succeeds if the chip switched to the same keys.
  reader_->startSecureMessaging(family, ChipCrypto::deriveKey(mine.secret, 1, family, bits),
                                ChipCrypto::deriveKey(mine.secret, 2, family, bits), 0);
  EXPECT_EQ(reader_->readFile(0x0101), passport_->dataGroup(1));
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, ChipAuthentication,
    ::testing::Values(ChipAuthCase{"EcdhAes128", "0.4.0.127.0.7.2.2.3.2.2", 12, false},
                      ChipAuthCase{"EcdhAes256Brainpool", "0.4.0.127.0.7.2.2.3.2.4", 13, false},
                      ChipAuthCase{"Ecdh3DesWithKeyAgreementTemplate", "0.4.0.127.0.7.2.2.3.2.1", 12, false},
                      ChipAuthCase{"DhAes128InTwoChainedSegments", "0.4.0.127.0.7.2.2.3.1.2", 2, true},
                      ChipAuthCase{"DhAes128InTwoPlainSegments", "0.4.0.127.0.7.2.2.3.1.2", 2, false},
                      ChipAuthCase{"Dh3DesWithKeyAgreementTemplate", "0.4.0.127.0.7.2.2.3.1.1", 1, false}),
    [](const ::testing::TestParamInfo<ChipAuthCase>& param) { return std::string(param.param.name); });

TEST_F(ChipSession, ChipAuthenticationWithAnUnknownKeyIdIsRefusedAndTheOldSessionGoesOn) {
  open({});
  // Key id 0x07 names no key, so MSE gives 6A88. readFile then shows the BAC session still in
  // force.
  Bytes at = Der::join({Tlv::encode(0x80, Der::oidContent("0.4.0.127.0.7.2.2.3.2.2")), Tlv::encode(0x84, {0x07})});
  EXPECT_EQ(send(0x00, 0x22, 0x41, 0xA4, at, 256).sw, 0x6A88);
  EXPECT_EQ(reader_->readFile(0x0101), passport_->dataGroup(1));
}

TEST_F(ChipSession, ChipAuthenticationWithAPointOffTheCurveIsRefused) {
  open({});
  Bytes at = Der::join({Tlv::encode(0x80, Der::oidContent("0.4.0.127.0.7.2.2.3.2.2")), Tlv::encode(0x84, {0x01})});
  ASSERT_EQ(send(0x00, 0x22, 0x41, 0xA4, at, 256).sw, 0x9000);
  // 0x04 followed by 64 bytes of 0x02 has the form of an uncompressed point but is not on the
  // curve. The chip must answer 6A80 and keep the BAC keys, shown by reading EF.COM.
  Bytes bogus{0x04};
  bogus.insert(bogus.end(), 64, 0x02);
  EXPECT_EQ(send(0x00, 0x86, 0x00, 0x00, Tlv::encode(0x7C, Tlv::encode(0x80, bogus)), 256).sw, 0x6A80);
  EXPECT_EQ(reader_->readFile(0x011E), passport_->com());
}

TEST_F(ChipSession, ChipAuthenticationNeedsASecureSession) {
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto chip = passport.chip();
  ReaderSession plain(*chip);
  Bytes at = Der::join({Tlv::encode(0x80, Der::oidContent("0.4.0.127.0.7.2.2.3.2.2")), Tlv::encode(0x84, {0x01})});
  // Without BAC the same MSE is refused with 6982.
  EXPECT_EQ(plain.send(ReaderSession::command(0x00, 0x22, 0x41, 0xA4, at, 256)).sw, 0x6982);
}

TEST_F(ChipSession, ActiveAuthenticationWithRsaFollowsIso9796Part2) {
  open({});
  const Bytes challenge = hexBytes("0102030405060708");
  // INTERNAL AUTHENTICATE with an 8-byte challenge. With the default RSA key the answer is one
  // 128-byte signature block.
  auto answer = send(0x00, 0x88, 0x00, 0x00, challenge, 256);
  ASSERT_EQ(answer.sw, 0x9000);
  ASSERT_EQ(answer.data.size(), 128u);
  auto dg15 = Tlv::read(passport_->dataGroup(15));
  Pkey key = publicKeyOf(dg15->value);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY_verify_recover_init(ctx.get());
  // With no padding the raw recovered block is returned, and its ISO 9796-2 layout is checked
  // here.
  EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING);
  Bytes block(128);
  size_t size = block.size();
  ASSERT_EQ(EVP_PKEY_verify_recover(ctx.get(), block.data(), &size, answer.data.data(), answer.data.size()), 1);
  ASSERT_EQ(size, 128u);
  EXPECT_EQ(block.front(), 0x6A);
  EXPECT_EQ(block.back(), 0xBC);
  // In the 128-byte block, byte 0 is header 6A and bytes 1 to 106 are M1. Bytes 107 to 126 are the
  // 20-byte SHA-1 digest and byte 127 is trailer BC. The digest must cover M1 followed by the
  // challenge.
  Bytes m1(block.begin() + 1, block.end() - 21);
  Bytes digest(block.end() - 21, block.end() - 1);
  m1.insert(m1.end(), challenge.begin(), challenge.end());
  EXPECT_EQ(ChipCrypto::sha1(m1), digest);
}

TEST_F(ChipSession, ActiveAuthenticationWithEcdsaGivesAPlainSignature) {
  TestPassportOptions options;
  options.activeAuthentication = TestPassportOptions::ActiveAuthKey::ecdsa;
  open(options);
  const Bytes challenge = hexBytes("A1A2A3A4A5A6A7A8");
  auto answer = send(0x00, 0x88, 0x00, 0x00, challenge, 256);
  ASSERT_EQ(answer.sw, 0x9000);
  // The ECDSA answer is r and s as two 32-byte halves, not DER.
  ASSERT_EQ(answer.data.size(), 64u);
  ECDSA_SIG* sig = ECDSA_SIG_new();
  // r and s are turned into a DER ECDSA_SIG because EVP_DigestVerify only accepts that form. The
  // signature is verified with SHA-256 over the challenge.
  ECDSA_SIG_set0(sig, BN_bin2bn(answer.data.data(), 32, nullptr), BN_bin2bn(answer.data.data() + 32, 32, nullptr));
  unsigned char* der = nullptr;
  int length = i2d_ECDSA_SIG(sig, &der);
  ECDSA_SIG_free(sig);
  Pkey key = publicKeyOf(Tlv::read(passport_->dataGroup(15))->value);
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, key.get());
  EXPECT_EQ(EVP_DigestVerify(md, der, static_cast<size_t>(length), challenge.data(), challenge.size()), 1);
  EVP_MD_CTX_free(md);
  OPENSSL_free(der);
}

TEST_F(ChipSession, ActiveAuthenticationIsRefusedWithoutKeyOrSession) {
  TestPassportOptions options;
  options.activeAuthentication = TestPassportOptions::ActiveAuthKey::none;
  open(options);
  // With no active-authentication key the instruction is unsupported (6D00). On a chip without a
  // secure session it is refused with 6982 instead.
  EXPECT_EQ(send(0x00, 0x88, 0x00, 0x00, hexBytes("0102030405060708"), 256).sw, 0x6D00);

  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto chip = passport.chip();
  ReaderSession plain(*chip);
  EXPECT_EQ(plain.send(ReaderSession::command(0x00, 0x88, 0x00, 0x00, hexBytes("0102030405060708"), 256)).sw, 0x6982);
}

}  // namespace
}  // namespace Quellora::testing
