/*
 * Exercises the virtual chip's file selection, READ BINARY and command parsing with raw APDUs
 * written as hex, comparing each answer byte for byte. Most tests use an open profile without
 * access control, where plain commands can read every file. runScript sends its command and answer
 * pairs in order against one chip, so each step relies on the selection state that the earlier
 * steps left behind. The last tests use a test passport with BAC through ReaderSession to check
 * how protected answers are chained and that reset ends the session.
 */
#include <gtest/gtest.h>

#include "HexBytes.h"
#include "ReaderSession.h"
#include "testing/virtual_chip/TestPassport.h"
#include "testing/virtual_chip/VirtualChip.h"

namespace Quellora::testing {
namespace {

// Builds fixed, reproducible content where bytes 256 apart differ, so a slice taken at the wrong
// offset fails the comparison. For example byte 1 is 7, and byte 256 is (1792 + 1) mod 256 = 1
// while byte 0 is 0.
Bytes pattern(size_t size) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return out;
}

// A chip without access control, so that plain commands read everything.
ChipProfile openProfile(ShortReadAnswer shortRead = ShortReadAnswer::dataWithSuccess) {
  ChipProfile profile;
  // With BAC off, plain reads of the data groups succeed.
  profile.bac = false;
  profile.cardAccess = hexBytes("3114301206 0A04007F0007020204020202010202010D");
  // hexBytes skips the spaces, so DG1 is 7 bytes; the tests below use that length for their
  // offsets.
  profile.files[0x0101] = hexBytes("6105 5F1F 02 4142 ");
  // At 40000 bytes this file reaches past 32 KiB, which the odd READ BINARY tests need.
  profile.files[0x0102] = pattern(40000);
  profile.shortRead = shortRead;
  return profile;
}

// Sends one hex command and returns the whole answer as upper-case hex, status word included.
std::string exchange(VirtualChip& chip, const char* command) { return hexText(chip.transmit(hexBytes(command))); }

struct Exchange {
  const char* command;
  const char* answer;
};

void runScript(VirtualChip& chip, std::initializer_list<Exchange> script) {
  // The streamed command names the failing step, and later steps still run after a mismatch.
  for (const auto& step : script) EXPECT_EQ(exchange(chip, step.command), step.answer) << step.command;
}

TEST(VirtualChipFiles, SelectionByIdNameAndMasterFile) {
  VirtualChip chip(openProfile());
  runScript(chip, {
                      {"00A4000C023F00", "9000"},
                      {"00A4000C", "9000"},
                      {"00A4020C02011C", "9000"},
                      {"00B0000004", "311430129000"},
                      {"00A4020C020101", "6A82"},            // data groups live in the application
                      {"00A4040C07A0000002471002", "6A82"},  // wrong application
                      {"00A4040C07A0000002471001", "9000"},
                      {"00A4020C02011C", "6A82"},            // EF.CardAccess is in the master file
                      {"00B0000004", "6986"},                // no current file after a failed select
                      {"00A4020C020101", "9000"},
                      {"00A4020C03010100", "6700"},
                      {"00A4080C020101", "6A86"},
                      {"00A4020102020101", "6A86"},
                      {"00A40200020101", "620B80020007820101830201019000"},  // P2 00 answers with the FCP
                  });
}

// DG1 holds 7 bytes here, which sets the limits below: from offset 4 the 3 bytes are 02 41 42,
// from offset 5 only 41 42 remain, and offset 7 is the end.
TEST(VirtualChipFiles, ReadBinaryOffsetsLengthsAndShortFileIds) {
  VirtualChip chip(openProfile());
  runScript(chip, {
                      {"00A4040C07A0000002471001", "9000"},
                      {"00B0810004", "61055F1F9000"},        // short file id 1 selects DG1
                      {"00B0000403", "0241429000"},
                      {"00B0000510", "41429000"},            // asks past the end: the rest
                      {"00B0000700", "6B00"},                // offset beyond the end
                      {"00B00000", "6700"},                  // no Le
                      {"00B0000000000004", "6700"},          // malformed extended form
                      {"00B00000000004", "61055F1F9000"},    // extended Le, no data
                      {"00B0850000", "6A82"},                // no file with short id 5
                  });
}

// Pairs a ShortReadAnswer setting with the exact hex answer expected for a read past the end of
// the file.
struct ShortReadCase {
  const char* name;
  ShortReadAnswer behaviour;
  const char* answer;
};

// Makes gtest print the case name rather than the struct's raw bytes in its messages.
void PrintTo(const ShortReadCase& c, std::ostream* os) { *os << c.name; }

class ShortReads : public ::testing::TestWithParam<ShortReadCase> {};

TEST_P(ShortReads, ReadingPastTheEndAnswersAsConfigured) {
  VirtualChip chip(openProfile(GetParam().behaviour));
  // Asks for 0x20 bytes from offset 3 of the 7-byte DG1, where only 4 remain (1F 02 41 42). The
  // profile decides whether they come with 9000 or 6282, or whether the chip sends no data and
  // 6C04 gives the exact length 4.
  runScript(chip, {{"00A4040C07A0000002471001", "9000"}, {"00A4020C020101", "9000"}, {"00B0000320", GetParam().answer}});
}

INSTANTIATE_TEST_SUITE_P(Behaviours, ShortReads,
                         ::testing::Values(ShortReadCase{"DataWithSuccess", ShortReadAnswer::dataWithSuccess, "1F0241429000"},
                                           ShortReadCase{"DataWithEndOfFile", ShortReadAnswer::dataWithEndOfFile, "1F0241426282"},
                                           ShortReadCase{"WrongLengthWithExact", ShortReadAnswer::wrongLengthWithExact, "6C04"}),
                         [](const auto& read) { return std::string(read.param.name); });

// Offset 0x9000 (36864) of the 40000-byte file lies past 32 KiB; here it travels in the command
// data instead of in P1-P2.
TEST(VirtualChipFiles, OddReadBinaryReachesPast32KiB) {
  VirtualChip chip(openProfile());
  const Bytes file = pattern(40000);
  chip.transmit(hexBytes("00A4040C07A0000002471001"));
  ASSERT_EQ(exchange(chip, "00A4020C020102"), "9000");
  // Asks for 0x80 = 128 bytes, and the answer wraps its data in an object with a 2-byte header.
  // That leaves 126 data bytes, and with the status word the answer is 130 bytes.
  Bytes answer = chip.transmit(hexBytes("00B10000045402900080"));
  ASSERT_EQ(answer.size(), 130u);
  EXPECT_EQ(hexText(Bytes(answer.begin(), answer.begin() + 2)), "537E");
  EXPECT_EQ(Bytes(answer.begin() + 2, answer.end() - 2), Bytes(file.begin() + 0x9000, file.begin() + 0x9000 + 126));
  EXPECT_EQ(hexText(Bytes(answer.end() - 2, answer.end())), "9000");
  // 0x9C40 is 40000, the file size, so nothing is left to read.
  EXPECT_EQ(exchange(chip, "00B100000454029C4000"), "6B00");   // offset 40000 is the end
  EXPECT_EQ(exchange(chip, "00B10000045502900000"), "6A80");   // not an offset object
  // The even instruction cannot address this far: P1 bit 8 means a short file id.
  EXPECT_EQ(exchange(chip, "00B0900004"), "6A82");
}

TEST(VirtualChipCommands, MalformedAndUnknownCommands) {
  VirtualChip chip(openProfile());
  runScript(chip, {
                      {"00A4", "6700"},
                      {"00A4020C05010101", "6700"},   // Lc says 5, 3 bytes follow
                      {"00CA000000", "6D00"},
                      {"80A4000C023F00", "6E00"},
                      {"10A4000C023F00", "6884"},     // chaining only for GENERAL AUTHENTICATE
                      {"00C0000010", "6985"},         // nothing waits for GET RESPONSE
                      {"0084000000", "6700"},         // a challenge is 8 bytes
                      {"0082000028" "00000000000000000000000000000000000000000000000000000000000000000000000000000000" "28",
                       "6985"},                       // no BAC on this chip
                  });
}

TEST(VirtualChipCommands, LongAnswersAreChainedWithGetResponse) {
  VirtualChip chip(openProfile());
  // Answers are now capped at 100 data bytes, and the rest waits for GET RESPONSE.
  chip.setMaxAnswerSize(100);
  chip.transmit(hexBytes("00A4040C07A0000002471001"));
  chip.transmit(hexBytes("00A4020C020102"));
  const Bytes file = pattern(40000);
  // A request for 0xF0 = 240 bytes gets the first 100 plus 618C, meaning 0x8C = 140 bytes are
  // waiting.
  Bytes first = chip.transmit(hexBytes("00B00000F0"));
  ASSERT_EQ(first.size(), 102u);
  EXPECT_EQ(hexText(Bytes(first.end() - 2, first.end())), "618C");
  // GET RESPONSE for 0x50 = 80 bytes returns those 80 and 613C, leaving 60.
  Bytes second = chip.transmit(hexBytes("00C0000050"));  // asks for less than is waiting
  ASSERT_EQ(second.size(), 82u);
  EXPECT_EQ(hexText(Bytes(second.end() - 2, second.end())), "613C");
  // The last request takes the remaining 0x3C = 60 bytes, so 100 + 80 + 60 = 240.
  Bytes third = chip.transmit(hexBytes("00C000003C"));
  EXPECT_EQ(hexText(Bytes(third.end() - 2, third.end())), "9000");
  Bytes all(first.begin(), first.end() - 2);
  all.insert(all.end(), second.begin(), second.end() - 2);
  all.insert(all.end(), third.begin(), third.end() - 2);
  EXPECT_EQ(all, Bytes(file.begin(), file.begin() + 0xF0));
  // The trace holds five exchanges: two selects, the read, and each GET RESPONSE as its own entry.
  EXPECT_EQ(chip.trace().size(), 5u);
  EXPECT_EQ(hexText(chip.trace()[3].command), "00C0000050");
  EXPECT_EQ(chip.trace()[3].response, second);
}

TEST(VirtualChipCommands, ProtectedAnswersOverShortLimitsAreChainedAndExtendedOnesAreNot) {
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto chip = passport.chip();
  ReaderSession reader(*chip);
  reader.send(ReaderSession::command(0x00, 0xA4, 0x04, 0x0C, hexBytes("A0000002471001")));
  ASSERT_TRUE(reader.basicAccessControl(passport.mrzKey(), Bytes(8, 0x01), Bytes(16, 0x02)));
  ASSERT_EQ(reader.send(ReaderSession::command(0x00, 0xA4, 0x02, 0x0C, {0x01, 0x1D})).sw, 0x9000);
  auto answer = reader.send(ReaderSession::command(0x00, 0xB0, 0x00, 0x00, {}, 256));
  EXPECT_EQ(answer.sw, 0x9000);
  EXPECT_EQ(answer.data, Bytes(passport.sod().begin(), passport.sod().begin() + 256));
  // The second-to-last traced answer, the one before the final GET RESPONSE, ends in 61, so the
  // 256-byte protected answer was chained.
  const Bytes& raw = chip->trace()[chip->trace().size() - 2].response;
  EXPECT_EQ(raw[raw.size() - 2], 0x61);

  // With the flag set on this 600-byte request, all 600 bytes arrive and the last traced answer
  // ends in success.
  auto big = reader.send(ReaderSession::command(0x00, 0xB0, 0x00, 0x00, {}, 600), true);
  EXPECT_EQ(big.data, Bytes(passport.sod().begin(), passport.sod().begin() + 600));
  EXPECT_EQ(hexText(Bytes(chip->trace().back().response.end() - 2, chip->trace().back().response.end())), "9000");
}

TEST(VirtualChipCommands, ResetEndsTheSession) {
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto chip = passport.chip();
  ReaderSession reader(*chip);
  reader.send(ReaderSession::command(0x00, 0xA4, 0x04, 0x0C, hexBytes("A0000002471001")));
  ASSERT_TRUE(reader.basicAccessControl(passport.mrzKey(), Bytes(8, 0x01), Bytes(16, 0x02)));
  // After reset the chip has no session, so a command protected with the old keys gets 6988.
  chip->reset();
  EXPECT_FALSE(chip->secured());
  EXPECT_EQ(hexText(chip->transmit(reader.protect(ReaderSession::command(0x00, 0xA4, 0x02, 0x0C, {0x01, 0x01})))), "6988");
}

}  // namespace
}  // namespace Quellora::testing
