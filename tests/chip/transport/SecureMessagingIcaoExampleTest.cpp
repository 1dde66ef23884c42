/*
 * Replays the 3DES secure-messaging worked example of ICAO Doc 9303 Part 11 through
 * SecureMessaging, both directly and through a reader talking to a scripted tag. Each step pairs a
 * plain command with the protected command, the protected answer, the plain data and the counter
 * value expected afterwards. The same session object has to run all the steps in order, because
 * each protect and each unprotect advances the shared counter by one. The last test also checks
 * that decrypted data and keys stay out of the log, even with private data visible.
 */
#include <gtest/gtest.h>

#include <memory>

#include "chip/base/ChipLogger.h"
#include "chip/transport/SecureMessaging.h"
#include "testing/support/LogCapture.h"
#include "tests/chip/transport/TransportTestSupport.h"

// The secure-messaging worked example of ICAO Doc 9303 Part 11 (3DES):
// SELECT EF.COM, then READ BINARY of its first 4 bytes and of the 18 after them.
namespace Quellora {
namespace {

using platform::CommandApdu;
using transporttest::answer;
using transporttest::hex;

constexpr const char* kKsEnc = "979EC13B1CBFE9DCD01AB0FED307EAE5";
constexpr const char* kKsMac = "F1CB1F1FB5ADF208806B89DC579DC1F8";
constexpr const char* kSsc = "887022120C06C226";

// One exchange of the example; each step moves the counter on by two, once for the command and
// once for the answer.
struct ExampleStep {
  const char* what;
  const char* command;
  const char* protectedCommand;
  const char* protectedAnswer;
  const char* data;  // plain answer data; status 90 00
  const char* sscAfter;
};

// The steps depend on one another, because each one starts from the counter value the previous
// step left.
const ExampleStep kSteps[] = {
    {"SELECT EF.COM", "00A4020C02011E", "0CA4020C158709016375432908C044F68E08BF8B92D635FF24F800",
     "990290008E08FA855A5D4C50A8ED9000", "", "887022120C06C228"},
    {"READ BINARY of 4 bytes", "00B0000004", "0CB000000D9701048E08ED6705417E96BA5500",
     "8709019FF0EC34F9922651990290008E08AD55CC17140B2DED9000", "60145F01", "887022120C06C22A"},
    {"READ BINARY of 18 bytes from offset 4", "00B0000412", "0CB000040D9701128E082EA28A70F3C7B53500",
     "871901FB9235F4E4037F2327DCC8964F1F9B8C30F42C8E2FFF224A990290008E08C8B2787EAEA07D749000",
     "04303130365F36063034303030305C026175", "887022120C06C22C"},
};

SecureMessaging exampleSession() {
  return SecureMessaging(SecureMessagingSupportedAlgorithms::DES, hex(kKsEnc), hex(kKsMac), hex(kSsc));
}

// Parses hex text into a command, dereferencing the parse result without a check, so the text must
// be a valid APDU.
CommandApdu command(const char* text) { return *CommandApdu::parse(hex(text)); }

TEST(SecureMessagingIcaoExampleTest, ProtectsAndUnprotectsEachStepByteForByte) {
  SecureMessaging sm = exampleSession();
  for (const ExampleStep& step : kSteps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(sm.protect(command(step.command)).bytes(), hex(step.protectedCommand));
    ResponseAPDU plain = sm.unprotect(answer(step.protectedAnswer));
    EXPECT_EQ(plain, (ResponseAPDU{hex(step.data), 0x90, 0x00}));
    EXPECT_EQ(sm.ssc(), hex(step.sscAfter));
  }
}

TEST(SecureMessagingIcaoExampleTest, IntermediateValuesOfTheSelect) {
  SecureMessaging sm = exampleSession();
  CommandApdu select = command("00A4020C02011E");
  // incSSC returns the counter plus one without storing it; protect is what moves the stored
  // counter on.
  EXPECT_EQ(sm.incSSC(), hex("887022120C06C227"));
  EXPECT_EQ(sm.ssc(), hex(kSsc));  // incSSC() leaves the stored counter alone
  // The class byte becomes 0C and the 4-byte header is padded to the 8-byte 3DES block.
  EXPECT_EQ(sm.maskClassAndPad(select), hex("0CA4020C80000000"));
  EXPECT_EQ(sm.padAndEncryptData(select), hex("6375432908C044F6"));
  EXPECT_EQ(sm.buildD087(select), hex("8709016375432908C044F6"));
  EXPECT_EQ(sm.buildD08E(hex("BF8B92D635FF24F8")), hex("8E08BF8B92D635FF24F8"));
  EXPECT_EQ(sm.buildD097(command("00B0000004")), hex("970104"));
}

TEST(SecureMessagingIcaoExampleTest, TheReaderExchangesTheExampleWithTheTag) {
  // The scripted tag answers each expected protected command with the example's protected answer,
  // in order.
  transporttest::ScriptedReader scripted;
  for (const ExampleStep& step : kSteps) scripted.expect(step.protectedCommand, step.protectedAnswer);
  auto sm = std::make_shared<SecureMessaging>(exampleSession());
  scripted.reader.setSecureMessaging(sm);

  EXPECT_EQ(scripted.reader.selectFile(hex("011E")), (ResponseAPDU{{}, 0x90, 0x00}));
  EXPECT_EQ(scripted.reader.send(command("00B0000004")).data, hex("60145F01"));
  EXPECT_EQ(scripted.reader.send(command("00B0000412")).data, hex("04303130365F36063034303030305C026175"));
  // Zero remaining exchanges means the reader sent exactly the three protected commands of the
  // example.
  EXPECT_EQ(scripted.tag->remaining(), 0u);
  EXPECT_EQ(sm->ssc(), hex("887022120C06C22C"));
}

TEST(SecureMessagingIcaoExampleTest, TheExtendedHeaderReadIsProtectedLikeTheShortOne) {
  // The file reading asks for the first 4 bytes in the extended form; protection
  // reads only the instruction, P1, P2 and Le, so the chip sees the example's command.
  SecureMessaging sm = exampleSession();
  sm.protect(command("00A4020C02011E"));
  sm.unprotect(answer(kSteps[0].protectedAnswer));
  // The extended form 00B00000000004 still gives DO'97' 97 01 04, so it is protected exactly like
  // the short form.
  EXPECT_EQ(sm.protect(command("00B00000000004")).bytes(), hex(kSteps[1].protectedCommand));
}

TEST(SecureMessagingIcaoExampleTest, NeitherDecryptedDataNorKeysReachTheLog) {
  testing::LogCapture capture;
  // Turning private data on makes the check meaningful, since with it off, values are masked
  // anyway.
  ChipLogger::setPrivateDataVisible(true);
  transporttest::ScriptedReader scripted;
  for (const ExampleStep& step : kSteps) scripted.expect(step.protectedCommand, step.protectedAnswer);
  scripted.reader.setSecureMessaging(std::make_shared<SecureMessaging>(exampleSession()));
  scripted.reader.selectFile(hex("011E"));
  scripted.reader.send(command("00B0000004"));
  scripted.reader.send(command("00B0000412"));
  ChipLogger::setPrivateDataVisible(false);

  ASSERT_FALSE(capture.records().empty());
  for (const platform::OSLogRecord& record : capture.records()) {
    // The secrets include a prefix of the third answer's data, so even a partial leak of that data
    // would fail the test.
    for (const char* secret : {"04303130365F36063034303030305C026175", "60145F01", "0430313036", kKsEnc, kKsMac}) {
      EXPECT_EQ(record.message.find(secret), std::string::npos) << record.category << ": " << record.message;
    }
  }
}

}  // namespace
}  // namespace Quellora
