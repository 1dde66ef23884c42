/*
 * Drives TagReader::send and its neighbours against a scripted tag. Each test lists the exact
 * command bytes it expects and the answers to give, then checks what send returns, throws or logs.
 * ScriptedReader pairs a ScriptedTag with a TagReader over it, so the tag's received() and
 * remaining() show what went on the wire. The protected tests each build a fresh session with
 * icaoSession, and their first READ BINARY must then match kProtectedRead byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "chip/base/ChipLogger.h"
#include "platform/nfc/NFCReaderError.h"
#include "testing/support/LogCapture.h"
#include "tests/chip/transport/TransportTestSupport.h"

// TagReader::send: GET RESPONSE chaining, the status rule and secure messaging.
namespace Quellora {
namespace {

using platform::CommandApdu;
using platform::NFCReaderError;
using transporttest::answer;
using transporttest::hex;
using transporttest::ScriptedReader;
using Kind = ZUDIvevaravIrarazError::Kind;

// Encodes as 0084000008: no data field and an Le of 8. Every unprotected test starts with this
// command.
const CommandApdu kGetChallenge(0x00, 0x84, 0x00, 0x00, {}, 8);

// Returns a new session on each call, so every test starts from the same counter.
// ProtectedFailureStatusCarriesTheStatusReceived shows that sending moves the counter, so a reused
// session would no longer produce kProtectedRead.
std::shared_ptr<SecureMessaging> icaoSession() {
  return std::make_shared<SecureMessaging>(SecureMessagingSupportedAlgorithms::DES,
                                           hex("979EC13B1CBFE9DCD01AB0FED307EAE5"),
                                           hex("F1CB1F1FB5ADF208806B89DC579DC1F8"), hex("887022120C06C228"));
}
// READ BINARY of 4 bytes as protected with that session, and the chip's answer body.
constexpr const char* kProtectedRead = "0CB000000D9701048E08ED6705417E96BA5500";
constexpr const char* kProtectedAnswerBody = "8709019FF0EC34F9922651990290008E08AD55CC17140B2DED";

TEST(TagReaderSendTest, ReturnsTheAnswerOfASuccess) {
  ScriptedReader scripted;
  scripted.expect("0084000008", "01020304050607089000");
  scripted.expect("00A4020C02011E", "9000");
  EXPECT_EQ(scripted.reader.send(kGetChallenge), answer("01020304050607089000"));
  // Le -1 leaves the Le byte off, so the command ends with its data 011E. A bare 9000 gives an
  // answer with empty data.
  EXPECT_EQ(scripted.reader.send(CommandApdu(0x00, 0xA4, 0x02, 0x0C, hex("011E"), -1)), (ResponseAPDU{{}, 0x90, 0x00}));
}

TEST(TagReaderSendTest, CompletesChainedAnswersWithGetResponse) {
  struct Row {
    const char* what;
    std::vector<std::pair<const char*, const char*>> exchanges;
    const char* data;
  } rows[] = {
      {"61 10", {{"0084000008", "AABB6110"}, {"00C0000010", "00112233445566778899AABBCCDDEEFF9000"}},
       "AABB00112233445566778899AABBCCDDEEFF"},
      {"three in a row",
       {{"0084000008", "016102"}, {"00C0000002", "02036101"}, {"00C0000001", "04610A"}, {"00C000000A", "059000"}},
       "0102030405"},
      {"61 00 asks with Le 00", {{"0084000008", "6100"}, {"00C0000000", "CAFE9000"}}, "CAFE"},
  };
  // Each 61 XX answer makes send ask GET RESPONSE with Le XX and append whatever data comes back.
  // In the second row 01, then 02 03, then 04, then 05 join to 0102030405, and only the final 90
  // 00 survives as the status.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedReader scripted;
    for (const auto& [command, response] : row.exchanges) scripted.expect(command, response);
    EXPECT_EQ(scripted.reader.send(kGetChallenge), (ResponseAPDU{hex(row.data), 0x90, 0x00}));
    // Nothing left in the script means send asked for exactly the listed GET RESPONSEs, no more.
    EXPECT_EQ(scripted.tag->remaining(), 0u);
  }
}

TEST(TagReaderSendTest, ChainedProtectedAnswerIsUnprotectedWhole) {
  ScriptedReader scripted;
  std::string body = kProtectedAnswerBody;
  // The 25-byte body is split into its first 10 bytes with 61 0F and the 15 that GET RESPONSE
  // returns. The reader has to join them before unprotecting, since only the whole body yields
  // 60145F01.
  scripted.expect(kProtectedRead, body.substr(0, 20) + "610F");
  scripted.expect("00C000000F", body.substr(20) + "9000");  // GET RESPONSE itself travels plain
  scripted.reader.setSecureMessaging(icaoSession());
  EXPECT_EQ(scripted.reader.send(*CommandApdu::parse(hex("00B0000004"))), answer("60145F019000"));
}

TEST(TagReaderSendTest, EndlessChainsStopWithAClearError) {
  // The chip keeps announcing more: one byte at a time, then 256 at a time.
  struct Row {
    const char* what;
    const char* getResponse;
    size_t bytesPerAnswer;
    uint8_t sw2;
  } rows[] = {{"one byte per answer", "00C0000001", 1, 0x01}, {"256 bytes per answer", "00C0000000", 256, 0x00}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedReader scripted;
    // Every answer, the first included, announces more, so only the reader's limits end the loop.
    // The ten spare scripted answers show that it stops on its own rather than by running out of
    // script.
    ResponseAPDU more{Bytes(row.bytesPerAnswer, 0x55), 0x61, row.sw2};
    scripted.tag->expect(hex("0084000008"), more);
    for (size_t i = 0; i < TagReader::kMaxGetResponses + 10; ++i) scripted.tag->expect(hex(row.getResponse), more);
    try {
      scripted.reader.send(kGetChallenge);
      ADD_FAILURE() << "an endless chain was accepted";
    } catch (const ZUDIvevaravIrarazError& error) {
      EXPECT_EQ(error.kind(), Kind::ResponseError);
      EXPECT_EQ(error.value(), "Response chain too long");
    }
    // At most kMaxGetResponses GET RESPONSEs follow the first command. The bytes they brought may
    // pass kMaxChainedBytes by no more than one answer's worth.
    EXPECT_LE(scripted.tag->received().size(), TagReader::kMaxGetResponses + 1);
    EXPECT_LE((scripted.tag->received().size() - 1) * row.bytesPerAnswer,
              TagReader::kMaxChainedBytes + row.bytesPerAnswer);
  }
}

TEST(TagReaderSendTest, LongestAllowedChainIsAccepted) {
  ScriptedReader scripted;
  // An empty first answer with 61 00, then 255 full answers, then a closing 90 00. That makes 256
  // GET RESPONSEs of 256 bytes each, 65536 bytes in all, so both limits must admit at least this
  // much.
  scripted.tag->expect(hex("0084000008"), {{}, 0x61, 0x00});
  for (size_t i = 0; i < 255; ++i) scripted.tag->expect(hex("00C0000000"), {Bytes(256, 0x01), 0x61, 0x00});
  scripted.tag->expect(hex("00C0000000"), {Bytes(256, 0x01), 0x90, 0x00});
  EXPECT_EQ(scripted.reader.send(kGetChallenge).data.size(), 65536u);
}

TEST(TagReaderSendTest, StatusWordsOtherThanSuccessFail) {
  struct Row {
    const char* response;
    const char* text;
  } rows[] = {
      {"6282", "End of file/record reached before reading Le bytes"},
      {"6C20", "Wrong length Le: SW2 indicates the exact length - (exact length :32)"},
      {"AABB6A82", "File not found"},
      {"6700", "Wrong length"},
      {"6982", "Security status not satisfied"},
  };
  // Any status but 90 00 throws ResponseError carrying both status bytes, with text and value set
  // to the same description. Data before the status, as in AABB6A82, is dropped, and in 6C20 the
  // 0x20 appears as the exact length 32.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.response);
    ScriptedReader scripted;
    scripted.expect("0084000008", row.response);
    ResponseAPDU raw = answer(row.response);
    try {
      scripted.reader.send(kGetChallenge);
      ADD_FAILURE() << "no error";
    } catch (const ZUDIvevaravIrarazError& error) {
      EXPECT_EQ(error.kind(), Kind::ResponseError);
      EXPECT_EQ(error.text(), row.text);
      EXPECT_EQ(error.value(), row.text);
      EXPECT_EQ(error.sw1(), raw.sw1);
      EXPECT_EQ(error.sw2(), raw.sw2);
    }
  }
}

TEST(TagReaderSendTest, WrongAccessKeyIsInvalidMRZKey) {
  testing::LogCapture capture;
  // The static private-data switch is turned on only around the call and off again, so later tests
  // do not inherit it.
  ChipLogger::setPrivateDataVisible(true);
  ScriptedReader scripted;
  // The command doMutualAuthentication sends for 40 zero bytes: Lc 0x28 is 40, followed by Le 00.
  // Its 63 00 reply maps to InvalidMRZKey and logs the status line, but no reason line as other
  // failures do.
  scripted.expect("0082000028" + std::string(80, '0') + "00", "6300");
  EXPECT_EQ(chipErrorOf([&] { scripted.reader.doMutualAuthentication(Bytes(40, 0x00)); }), Kind::InvalidMRZKey);
  ChipLogger::setPrivateDataVisible(false);
  std::vector<std::string> lines = capture.messages("tagReader");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Error reading tag: sw1 - 0x63, sw2 - 0x00"), lines.end());
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("reason:"); }));
}

TEST(TagReaderSendTest, FailureIsLoggedWithItsReason) {
  testing::LogCapture capture;
  ChipLogger::setPrivateDataVisible(true);
  ScriptedReader scripted;
  scripted.expect("0084000008", "6A82");
  chipErrorOf([&] { scripted.reader.send(kGetChallenge); });
  ChipLogger::setPrivateDataVisible(false);
  std::vector<std::string> lines = capture.messages("tagReader");
  ASSERT_GE(lines.size(), 2u);
  // A failing status logs the status line directly followed by its reason. The earlier trace of
  // the raw answer writes the status in lower-case hex.
  EXPECT_EQ(lines[lines.size() - 2], "Error reading tag: sw1 - 0x6A, sw2 - 0x82");
  EXPECT_EQ(lines.back(), "reason: File not found");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "TagReader [unprotected] 0 bytes, sw1:0x6a sw2:0x82"), lines.end());
}

TEST(TagReaderSendTest, TransportFailuresPassThroughUnwrapped) {
  ScriptedReader scripted;
  scripted.expect("0084000008", "01026104");
  // A connection loss on the GET RESPONSE leg reaches the caller as the NFCReaderError itself, not
  // wrapped in ZUDIvevaravIrarazError.
  scripted.tag->expectFailure(hex("00C0000004"), NFCReaderError::Code::readerTransceiveErrorTagConnectionLost);
  try {
    scripted.reader.send(kGetChallenge);
    ADD_FAILURE() << "no error";
  } catch (const NFCReaderError& error) {
    EXPECT_EQ(error.code(), NFCReaderError::Code::readerTransceiveErrorTagConnectionLost);
  }
}

TEST(TagReaderSendTest, ExtendedModeWithoutSecureMessagingChangesNothing) {
  ScriptedReader plain;
  plain.expect("0084000008", "9000");
  plain.expect("0084000008", "9000");
  // Without a session, the extended flag leaves the sent bytes unchanged.
  plain.reader.send(kGetChallenge, false);
  plain.reader.send(kGetChallenge, true);
  EXPECT_EQ(plain.tag->remaining(), 0u);
}

TEST(TagReaderSendTest, ProtectedAnswersMustBeAuthenticated) {
  struct Row {
    const char* what;
    std::string response;
    Kind kind;
  } rows[] = {
      {"a bare success", "9000", Kind::MissingMandatoryFields},
      {"a success inside the data", "90009000", Kind::MissingMandatoryFields},
      {"a truncated answer", std::string(kProtectedAnswerBody).substr(0, 30) + "9000", Kind::MissingMandatoryFields},
      {"a changed checksum", std::string(kProtectedAnswerBody).substr(0, 48) + "EE9000", Kind::InvalidResponseChecksum},
  };
  // A protected command's answer with no protected body, or a body cut to its first 15 bytes,
  // fails as MissingMandatoryFields. Replacing only the body's last byte, ED with EE, keeps its
  // form and fails as InvalidResponseChecksum instead.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedReader scripted;
    scripted.expect(kProtectedRead, row.response);
    scripted.reader.setSecureMessaging(icaoSession());
    EXPECT_EQ(chipErrorOf([&] { scripted.reader.send(*CommandApdu::parse(hex("00B0000004"))); }), row.kind);
  }
}

TEST(TagReaderSendTest, ProtectedFailureStatusCarriesTheStatusReceived) {
  // Plain 6A 82 to a protected command: the status text, the bytes as received.
  ScriptedReader scripted;
  scripted.expect(kProtectedRead, "6A82");
  auto sm = icaoSession();
  scripted.reader.setSecureMessaging(sm);
  try {
    scripted.reader.send(*CommandApdu::parse(hex("00B0000004")));
    ADD_FAILURE() << "no error";
  } catch (const ZUDIvevaravIrarazError& error) {
    EXPECT_EQ(error.text(), "File not found");
    EXPECT_EQ(error.sw1(), 0x6A);
    EXPECT_EQ(error.sw2(), 0x82);
  }
  // The counter ends two above its start, 28 to 2A, even though the reply was a plain status
  // without protection.
  EXPECT_EQ(sm->ssc(), hex("887022120C06C22A"));
}

TEST(TagReaderSendTest, FailedProtectionSendsNothing) {
  ScriptedReader scripted;
  scripted.reader.setSecureMessaging(std::make_shared<SecureMessaging>(
      SecureMessagingSupportedAlgorithms::DES, hex("0102030405"), hex("F1CB1F1FB5ADF208806B89DC579DC1F8"),
      hex("0000000000000000")));
  // A 5-byte key, where icaoSession uses 16, makes protecting the selectFile command fail before
  // anything reaches the tag.
  EXPECT_EQ(chipErrorOf([&] { scripted.reader.selectFile(hex("011E")); }), Kind::UnableToProtectAPDU);
  EXPECT_TRUE(scripted.tag->received().empty());
}

}  // namespace
}  // namespace Quellora
