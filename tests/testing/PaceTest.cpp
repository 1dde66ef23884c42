#include <gtest/gtest.h>

#include "HexBytes.h"
#include "PaceTerminal.h"
#include "ReaderSession.h"
#include "testing/virtual_chip/TestPassport.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora::testing {
namespace {

const Bytes kApplication = hexBytes("A0000002471001");

struct PaceCase {
  const char* name;
  PaceOption option;
};

class PaceSuites : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PaceSuites, TerminalAndChipAgreeAndReadDg1UnderTheNewKeys) {
  TestPassportOptions options;
  options.pace = {GetParam().option};
  options.chipAuthentication.reset();
  options.activeAuthentication = TestPassportOptions::ActiveAuthKey::none;
  options.bac = false;
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz(), options);
  auto chip = passport.chip();
  ReaderSession reader(*chip);

  ASSERT_EQ(reader.send(ReaderSession::command(0x00, 0xA4, 0x00, 0x0C, {0x3F, 0x00})).sw, 0x9000);
  EXPECT_EQ(reader.readFile(0x011C), *passport.profile().cardAccess);
  PaceTerminal::Outcome outcome = PaceTerminal::run(reader, GetParam().option, passport.mrzKey());
  ASSERT_TRUE(outcome.established) << std::hex << outcome.failingStatus;
  EXPECT_TRUE(chip->secured());
  ASSERT_EQ(reader.send(ReaderSession::command(0x00, 0xA4, 0x04, 0x0C, kApplication)).sw, 0x9000);
  EXPECT_EQ(reader.readFile(0x0101), passport.dataGroup(1));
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
                      PaceCase{"Dh3DesGroup1024x160", {"0.4.0.127.0.7.2.2.4.1.1", 0}}),
    [](const ::testing::TestParamInfo<PaceCase>& param) { return std::string(param.param.name); });

class PaceRefusals : public ::testing::Test {
 protected:
  PaceRefusals() : passport_(TestPassport::make(TestPassport::specimenMrz())), chip_(passport_.chip()), reader_(*chip_) {}
  TestPassport passport_;
  std::unique_ptr<VirtualChip> chip_;
  ReaderSession reader_;
};

TEST_F(PaceRefusals, WrongPasswordFailsAtTheTokenWithAuthenticationFailed) {
  auto outcome = PaceTerminal::run(reader_, passport_.profile().pace.front(), "L898902C3674081221204150");
  EXPECT_FALSE(outcome.established);
  EXPECT_EQ(outcome.failingStatus, 0x6300);
  EXPECT_FALSE(chip_->secured());
}

TEST_F(PaceRefusals, SuiteTheChipDoesNotOfferIsRefused) {
  auto outcome = PaceTerminal::run(reader_, {"0.4.0.127.0.7.2.2.4.2.4", 13}, passport_.mrzKey());
  EXPECT_EQ(outcome.failingStatus, 0x6A80);
}

TEST_F(PaceRefusals, OtherPasswordReferenceIsRefused) {
  Bytes mse = hexBytes("800A04007F00070202040202 830102");
  EXPECT_EQ(reader_.send(ReaderSession::command(0x00, 0x22, 0xC1, 0xA4, mse)).sw, 0x6A88);
}

TEST_F(PaceRefusals, StepsOutOfOrderEndTheRun) {
  ASSERT_EQ(reader_.send(ReaderSession::command(0x00, 0x22, 0xC1, 0xA4, hexBytes("800A04007F00070202040202830101"))).sw,
            0x9000);
  // A mapping key before the nonce was asked for.
  EXPECT_EQ(reader_.send(ReaderSession::command(0x10, 0x86, 0x00, 0x00, hexBytes("7C038101AA"), 256)).sw, 0x6A80);
  EXPECT_EQ(reader_.send(ReaderSession::command(0x10, 0x86, 0x00, 0x00, hexBytes("7C00"), 256)).sw, 0x6985);
}

TEST_F(PaceRefusals, MappingPointOffTheCurveIsRefused) {
  ASSERT_EQ(reader_.send(ReaderSession::command(0x00, 0x22, 0xC1, 0xA4, hexBytes("800A04007F00070202040202830101"))).sw,
            0x9000);
  ASSERT_EQ(reader_.send(ReaderSession::command(0x10, 0x86, 0x00, 0x00, hexBytes("7C00"), 256)).sw, 0x9000);
  Bytes bogus{0x04};
  bogus.insert(bogus.end(), 64, 0x01);
  Bytes data = Tlv::encode(0x7C, Tlv::encode(0x81, bogus));
  EXPECT_EQ(reader_.send(ReaderSession::command(0x10, 0x86, 0x00, 0x00, data, 256)).sw, 0x6A80);
}

}  // namespace
}  // namespace Quellora::testing
