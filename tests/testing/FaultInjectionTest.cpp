/*
 * Drives a test passport's virtual chip through a ReaderSession with one fault switched on per
 * test, and checks that the reader throws or the chip answers as expected. The fixture selects the
 * application and runs Basic Access Control before every test. Tests read the chip's trace to see
 * the raw bytes that actually went over the wire. Several tests then read a file again to show
 * that the session stays usable or can be re-established.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "HexBytes.h"
#include "ReaderSession.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora::testing {
namespace {

class ChipFaultsTest : public ::testing::Test {
 protected:
  // The initialisers run in declaration order: passport_ first, then chip_ built from it, then
  // reader_ bound to *chip_.
  ChipFaultsTest() : passport_(TestPassport::make(TestPassport::specimenMrz())), chip_(passport_.chip()), reader_(*chip_) {}

  void SetUp() override { authenticate(); }
  void authenticate() {
    // Stopping secure messaging first lets authenticate run again after a fault has broken the
    // session, with the select then sent in plain.
    reader_.stopSecureMessaging();
    ASSERT_EQ(reader_.send(ReaderSession::command(0x00, 0xA4, 0x04, 0x0C, hexBytes("A0000002471001"))).sw, 0x9000);
    ASSERT_TRUE(reader_.basicAccessControl(passport_.mrzKey(), hexBytes("0011223344556677"), Bytes(16, 0x33)));
  }
  ReaderSession::Answer selectDg1() {
    return reader_.send(ReaderSession::command(0x00, 0xA4, 0x02, 0x0C, {0x01, 0x01}));
  }
  std::string lastStatus() const {
    // Takes the last traced response, whose final two bytes are the status; the text is empty when
    // fewer than two bytes came, as with a dropped answer.
    const Bytes& r = chip_->trace().back().response;
    return r.size() < 2 ? "" : hexText(Bytes(r.end() - 2, r.end()));
  }

  TestPassport passport_;
  std::unique_ptr<VirtualChip> chip_;
  ReaderSession reader_;
};

TEST_F(ChipFaultsTest, WrongAnswerChecksumIsCaughtByTheReader) {
  chip_->faults().wrongResponseMac = true;
  EXPECT_THROW(selectDg1(), std::runtime_error);
  // The chip itself still reported success, so the reader's error can only come from the wrong
  // checksum.
  EXPECT_EQ(lastStatus(), "9000");
}

TEST_F(ChipFaultsTest, AnswerWithoutStatusObject) {
  chip_->faults().missingStatusObject = true;
  EXPECT_THROW(selectDg1(), std::runtime_error);
  const Bytes& raw = chip_->trace().back().response;
  ASSERT_EQ(raw.size(), 12u);  // 8E 08, the checksum, 90 00
  EXPECT_EQ(raw[0], 0x8E);
}

TEST_F(ChipFaultsTest, AnswerDroppedInTheMiddleOfAFileOnce) {
  chip_->faults().droppedAnswer = ChipFaults::DroppedAnswer{0x0102, 300};
  // The chip drops the answer partway through the file, and the trace records that exchange with
  // an empty response.
  EXPECT_THROW(reader_.readFile(0x0102), std::runtime_error);
  EXPECT_TRUE(chip_->trace().back().response.empty());
  Bytes dropped = chip_->trace().back().command;
  EXPECT_EQ(hexText(Bytes(dropped.begin(), dropped.begin() + 4)), "0CB000E3");  // the chunk from offset 227
  // The fault fires only once, so after authenticating again the whole file reads back equal to
  // data group 2.
  authenticate();
  EXPECT_EQ(reader_.readFile(0x0102), passport_.dataGroup(2));
}

TEST_F(ChipFaultsTest, EndlessChaining) {
  chip_->faults().endlessChaining = true;
  EXPECT_THROW(selectDg1(), std::runtime_error);
  EXPECT_EQ(hexText(chip_->trace().back().response), "00000000000000000000000000000000" "6110");
  // The chip keeps announcing more data, so more than a thousand exchanges are traced before the
  // reader gives up.
  EXPECT_GT(chip_->trace().size(), 1000u);
}

TEST_F(ChipFaultsTest, RefusedCommandKeepsTheSessionInStep) {
  // Every command with instruction 0x88 is now answered with status 6985 instead of being handled.
  chip_->faults().refusedInstructions[0x88] = 0x6985;
  EXPECT_EQ(reader_.send(ReaderSession::command(0x00, 0x88, 0x00, 0x00, Bytes(8, 0x01), 256)).sw, 0x6985);
  EXPECT_EQ(lastStatus(), "6985");
  // After the refusal a protected read still succeeds, so both sides kept their counters in step.
  EXPECT_EQ(reader_.readFile(0x0101), passport_.dataGroup(1));
}

TEST_F(ChipFaultsTest, WrongCommandChecksumEndsTheSession) {
  Bytes command = reader_.protect(ReaderSession::command(0x00, 0xA4, 0x02, 0x0C, {0x01, 0x01}));
  // Flipping one bit of the command's checksum makes the chip answer 6988 and leave secure
  // messaging.
  command[command.size() - 2] ^= 0x01;  // last checksum byte
  EXPECT_EQ(hexText(chip_->transmit(command)), "6988");
  EXPECT_FALSE(chip_->secured());
  // Even a correctly protected follow-up gets 6988, because the chip no longer holds a session to
  // check it against.
  EXPECT_EQ(hexText(chip_->transmit(reader_.protect(ReaderSession::command(0x00, 0xA4, 0x02, 0x0C, {0x01, 0x01})))),
            "6988");
}

TEST_F(ChipFaultsTest, PlainCommandEndsTheSessionAndDataGroupsCloseAgain) {
  EXPECT_EQ(hexText(chip_->transmit(hexBytes("00A4020C020101"))), "9000");
  EXPECT_FALSE(chip_->secured());
  // The plain select succeeds yet ends secure messaging, so reading the selected data group is
  // refused.
  EXPECT_EQ(hexText(chip_->transmit(hexBytes("00B0000004"))), "6982");
}

TEST_F(ChipFaultsTest, ErrorsUnderSecureMessagingComePlainAndStillCount) {
  // Selecting a file that does not exist comes back as a bare two-byte status, not wrapped in a
  // protected answer.
  EXPECT_EQ(reader_.send(ReaderSession::command(0x00, 0xA4, 0x02, 0x0C, {0x01, 0x07})).sw, 0x6A82);
  EXPECT_EQ(lastStatus(), "6A82");
  EXPECT_EQ(chip_->trace().back().response.size(), 2u);
  // The following protected read still succeeds, so the error exchange advanced both sides alike.
  EXPECT_EQ(reader_.readFile(0x0101), passport_.dataGroup(1));
}

}  // namespace
}  // namespace Quellora::testing
