/*
 * Runs PACE between the tests' own PaceTerminal and the virtual chip. The parameterised suite
 * builds a passport that offers one PACE option. It reads EF.CardAccess in the clear, runs PACE
 * and then reads DG1 under the new session keys. The refusal tests push the chip into failure in
 * four ways: a wrong password, an option it was not given, steps out of order and a point off the
 * curve. Each checks the status word the chip answers. The injection test scripts the chip's
 * random bytes and checks that its mapping answer is built from exactly those bytes.
 */
#include <gtest/gtest.h>

#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include "HexBytes.h"
#include "PaceTerminal.h"
#include "ReaderSession.h"
#include "testing/virtual_chip/ScriptedByteSource.h"
#include "testing/virtual_chip/TestPassport.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora::testing {
namespace {

const Bytes kApplication = hexBytes("A0000002471001");

struct PaceCase {
  const char* name;
  PaceOption option;
};

// Lets GoogleTest print a failing case by its name rather than as raw bytes.
void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class PaceSuites : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PaceSuites, TerminalAndChipAgreeAndReadDg1UnderTheNewKeys) {
  TestPassportOptions options;
  // The passport gets just the one PACE option under test, with chip authentication, active
  // authentication and BAC switched off.
  options.pace = {GetParam().option};
  options.chipAuthentication.reset();
  options.activeAuthentication = TestPassportOptions::ActiveAuthKey::none;
  options.bac = false;
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz(), options);
  auto chip = passport.chip();
  ReaderSession reader(*chip);

  // The SELECT of the master file goes out unprotected, so EF.CardAccess can then be read without
  // keys; it must equal the profile's CardAccess bytes.
  ASSERT_EQ(reader.send(ReaderSession::command(0x00, 0xA4, 0x00, 0x0C, {0x3F, 0x00})).sw, 0x9000);
  EXPECT_EQ(reader.readFile(0x011C), *passport.profile().cardAccess);
  PaceTerminal::Outcome outcome = PaceTerminal::run(reader, GetParam().option, passport.mrzKey());
  // On failure the status of the refused command is printed in hex.
  ASSERT_TRUE(outcome.established) << std::hex << outcome.failingStatus;
  EXPECT_TRUE(chip->secured());
  ASSERT_EQ(reader.send(ReaderSession::command(0x00, 0xA4, 0x04, 0x0C, kApplication)).sw, 0x9000);
  EXPECT_EQ(reader.readFile(0x0101), passport.dataGroup(1));
  // The four are the SELECT of the application, then readFile's SELECT of DG1, its 4-byte header
  // read and one READ BINARY for the remaining 91 of DG1's 93 bytes; each protect and each
  // unprotect adds one.
  EXPECT_EQ(reader.ssc(), 8u);  // four commands, four answers, from zero
}

INSTANTIATE_TEST_SUITE_P(
    GenericMapping, PaceSuites,
    ::testing::Values(PaceCase{"EcdhAes128BrainpoolP256", {"0.4.0.127.0.7.2.2.4.2.2", 13}},
                      PaceCase{"EcdhAes128P256", {"0.4.0.127.0.7.2.2.4.2.2", 12}},
                      PaceCase{"Ecdh3DesP256", {"0.4.0.127.0.7.2.2.4.2.1", 12}},
                      PaceCase{"EcdhAes192P384", {"0.4.0.127.0.7.2.2.4.2.3", 15}},
                      PaceCase{"EcdhAes256BrainpoolP512", {"0.4.0.127.0.7.2.2.4.2.4", 17}},
                      PaceCase{"EcdhAes256P521", {"0.4.0.127.0.7.2.2.4.2.4", 18}},
                      PaceCase{"DhAes128Group2048x256", {"0.4.0.127.0.7.2.2.4.1.2", 2}},
                      PaceCase{"Dh3DesGroup1024x160", {"0.4.0.127.0.7.2.2.4.1.1", 0}},
                      PaceCase{"DhAes256Group2048x224", {"0.4.0.127.0.7.2.2.4.1.4", 1}}),
    [](const ::testing::TestParamInfo<PaceCase>& param) { return std::string(param.param.name); });

class PaceRefusals : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the passport exists before its chip, and the chip
  // before reader_, which keeps a reference to it.
  PaceRefusals() : passport_(TestPassport::make(TestPassport::specimenMrz())), chip_(passport_.chip()), reader_(*chip_) {}
  TestPassport passport_;
  std::unique_ptr<VirtualChip> chip_;
  ReaderSession reader_;
};

TEST_F(PaceRefusals, WrongPasswordFailsAtTheTokenWithAuthenticationFailed) {
  // This password differs from the specimen's MRZ key only in its last character, so the chip
  // answers 6300 and no session starts.
  auto outcome = PaceTerminal::run(reader_, passport_.profile().pace.front(), "L898902C3674081221204150");
  EXPECT_FALSE(outcome.established);
  EXPECT_EQ(outcome.failingStatus, 0x6300);
  EXPECT_FALSE(chip_->secured());
}

TEST_F(PaceRefusals, SuiteTheChipDoesNotOfferIsRefused) {
  // The test expects this option to be absent from the default passport's profile, so the chip
  // refuses it with 6A80.
  auto outcome = PaceTerminal::run(reader_, {"0.4.0.127.0.7.2.2.4.2.4", 13}, passport_.mrzKey());
  EXPECT_EQ(outcome.failingStatus, 0x6A80);
}

TEST_F(PaceRefusals, OtherPasswordReferenceIsRefused) {
  // Sent raw as MSE SET AT, so only the chip's check of the password reference is exercised; it
  // answers 6A88.
  Bytes mse = hexBytes("800A04007F00070202040202 830102");
  EXPECT_EQ(reader_.send(ReaderSession::command(0x00, 0x22, 0xC1, 0xA4, mse)).sw, 0x6A88);
}

TEST_F(PaceRefusals, StepsOutOfOrderEndTheRun) {
  // CLA 10 marks the GENERAL AUTHENTICATE steps as chained, and each expects up to 256 bytes back.
  ASSERT_EQ(reader_.send(ReaderSession::command(0x00, 0x22, 0xC1, 0xA4, hexBytes("800A04007F00070202040202830101"))).sw,
            0x9000);
  // A mapping key before the nonce was asked for.
  EXPECT_EQ(reader_.send(ReaderSession::command(0x10, 0x86, 0x00, 0x00, hexBytes("7C038101AA"), 256)).sw, 0x6A80);
  // After the out-of-order step, even the proper first step (the empty 7C that asks for the nonce)
  // is refused with 6985.
  EXPECT_EQ(reader_.send(ReaderSession::command(0x10, 0x86, 0x00, 0x00, hexBytes("7C00"), 256)).sw, 0x6985);
}

TEST_F(PaceRefusals, MappingPointOffTheCurveIsRefused) {
  ASSERT_EQ(reader_.send(ReaderSession::command(0x00, 0x22, 0xC1, 0xA4, hexBytes("800A04007F00070202040202830101"))).sw,
            0x9000);
  // The empty 7C asks for the nonce, so the chip is now waiting for the terminal's mapping key.
  ASSERT_EQ(reader_.send(ReaderSession::command(0x10, 0x86, 0x00, 0x00, hexBytes("7C00"), 256)).sw, 0x9000);
  Bytes bogus{0x04};
  // Gives 65 bytes shaped like an uncompressed P-256 point: 04, then x and y of 32 bytes each,
  // with every coordinate byte set to 01.
  bogus.insert(bogus.end(), 64, 0x01);
  Bytes data = Tlv::encode(0x7C, Tlv::encode(0x81, bogus));
  EXPECT_EQ(reader_.send(ReaderSession::command(0x10, 0x86, 0x00, 0x00, data, 256)).sw, 0x6A80);
}

// d * G on P-256, uncompressed.
Bytes p256Public(const Bytes& scalar) {
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  EC_POINT* point = EC_POINT_new(group);
  BIGNUM* d = BN_bin2bn(scalar.data(), static_cast<int>(scalar.size()), nullptr);
  EC_POINT_mul(group, point, d, nullptr, nullptr, nullptr);
  Bytes out(65);
  EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED, out.data(), out.size(), nullptr);
  BN_free(d);
  EC_POINT_free(point);
  EC_GROUP_free(group);
  return out;
}

TEST(PaceInjection, ScriptedNonceAndMappingKeyAreUsedAsGiven) {
  TestPassportOptions options;
  options.pace = {{"0.4.0.127.0.7.2.2.4.2.2", 12}};
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz(), options);
  const Bytes nonce = hexBytes("3F00C4D39D153F2B2A214A078D899B22");
  const Bytes mappingKey = hexBytes("498FF49756F2DC1587840041839A85982BE7761D14715FB091EFA7BCE9058560");
  // The chip draws its random bytes from this queue in order: the nonce first, then its mapping
  // key.
  auto random = std::make_shared<ScriptedByteSource>(std::deque<Bytes>{nonce, mappingKey});
  auto chip = passport.chip(random);
  ReaderSession reader(*chip);
  ASSERT_TRUE(PaceTerminal::run(reader, options.pace.front(), passport.mrzKey()).established);
  // The second GENERAL AUTHENTICATE answer holds the chip's mapping key 82.
  const Bytes& mappingAnswer = chip->trace()[2].response;
  // The chip's public mapping key is mappingKey times the P-256 generator, inside 82 within 7C;
  // the answer is unprotected, so 90 00 follows directly.
  Bytes expected = Tlv::encode(0x7C, Tlv::encode(0x82, p256Public(mappingKey)));
  expected.insert(expected.end(), {0x90, 0x00});
  EXPECT_EQ(mappingAnswer, expected);
  // Both scripted values were consumed.
  EXPECT_EQ(random->remaining(), 0u);
}

}  // namespace
}  // namespace Quellora::testing
