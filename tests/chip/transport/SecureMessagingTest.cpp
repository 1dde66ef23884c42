/*
 * Tests 3DES secure messaging against helpers that build the chip's side from tripleDESEncrypt and
 * desMAC under fixed session keys. The helpers produce protected commands and sealed answers for a
 * given counter value, and these are compared byte for byte with SecureMessaging's output.
 * Together the tests cover DO'97' encoding, short versus extended Lc, counter arithmetic and its
 * limits, DO'85' for odd instructions, and each reason an answer is refused. They also cover the
 * log lines, the order of the overridable steps that protect calls, and how keys and state carry
 * over through setters, copies and moves. Every protect and every unprotect advances the counter
 * by one, including on failure.
 */
#include "chip/transport/SecureMessaging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chip/access/BACHandler.h"
#include "chip/base/ChipLogger.h"
#include "chip/crypto/BlockCiphers.h"
#include "chip/crypto/Mac.h"
#include "testing/support/LogCapture.h"
#include "tests/chip/access/AccessTestSupport.h"
#include "tests/chip/transport/TransportTestSupport.h"

// 3DES secure messaging: command layouts and the checks of protected answers.
namespace Quellora {
namespace {

using platform::CommandApdu;
using transporttest::hex;
using Kind = ZUDIvevaravIrarazError::Kind;

const Bytes kKsEnc = hex("979EC13B1CBFE9DCD01AB0FED307EAE5");
const Bytes kKsMac = hex("F1CB1F1FB5ADF208806B89DC579DC1F8");

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Always adds 0x80, so 8 bytes of data become 16.
Bytes pad8(Bytes bytes) {
  bytes.push_back(0x80);
  while (bytes.size() % 8 != 0) bytes.push_back(0x00);
  return bytes;
}

// Encodes the counter as 8 big-endian bytes; for example 2 gives 0000000000000002.
Bytes counter(uint64_t ssc) {
  Bytes bytes(8);
  for (size_t i = 0; i < 8; ++i) bytes[7 - i] = static_cast<uint8_t>(ssc >> (8 * i));
  return bytes;
}

// BER length: up to 0x7F in one byte, up to 0xFF as 81 xx, and otherwise 82 followed by two bytes;
// for example 241 gives 81 F1.
Bytes toLength(size_t length) {
  if (length < 0x80) return {static_cast<uint8_t>(length)};
  if (length < 0x100) return {0x81, static_cast<uint8_t>(length)};
  return {0x82, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
}

// The chip's side of a 3DES session, from the block cipher and the retail MAC.
Bytes encrypt(const Bytes& data) { return tripleDESEncrypt(kKsEnc, pad8(data), Bytes(8, 0x00)); }
// The retail MAC over the padded counter followed by `objects`, which is what DO'8E' must carry.
Bytes checksum(uint64_t ssc, const Bytes& objects) { return desMAC(kKsMac, pad8(concat({counter(ssc), objects}))); }
// The length counts the 01 indicator byte as well as the cryptogram, so 4 bytes of data give 87 09
// 01 followed by 8 bytes.
Bytes do87Of(const Bytes& data) {
  Bytes cryptogram = encrypt(data);
  return concat({{0x87}, toLength(cryptogram.size() + 1), {0x01}, cryptogram});
}
// `objects`, then a DO'8E' with their checksum; status 90 00.
ResponseAPDU sealed(uint64_t ssc, const Bytes& objects) {
  return {concat({objects, {0x8E, 0x08}, checksum(ssc, objects)}), 0x90, 0x00};
}
const Bytes kDo99 = hex("99029000");

// The protected short-form command as the chip expects it.
Bytes protectedCommand(uint64_t ssc, const Bytes& insP1P2, const Bytes& data, const Bytes& do97) {
  Bytes do87 = data.empty() ? Bytes{} : do87Of(data);
  // The header is padded on its own before DO'87' and DO'97' are appended; checksum then pads the
  // whole input again.
  Bytes cc = checksum(ssc, concat({pad8(concat({{0x0C}, insP1P2})), do87, do97}));
  Bytes body = concat({do87, do97, {0x8E, 0x08}, cc});
  return concat({{0x0C}, insP1P2, {static_cast<uint8_t>(body.size())}, body, {0x00}});
}

// A session starting at `ssc`; its first protect or unprotect uses ssc + 1.
SecureMessaging session(uint64_t ssc) {
  return SecureMessaging(SecureMessagingSupportedAlgorithms::DES, kKsEnc, kKsMac, counter(ssc));
}

// Size is header 4, plus Lc 1, plus DO'87', plus DO'97', plus DO'8E' 10, plus Le 1. The SELECT is
// 4 + 1 + 11 + 10 + 1 = 27, and data plus Le is 4 + 1 + 19 + 3 + 10 + 1 = 38.
TEST(SecureMessagingTest, CommandLayouts) {
  struct Row {
    const char* what;
    CommandApdu command;
    const char* insP1P2;
    const char* do97;
    size_t size;
  } rows[] = {
      {"no data, no Le", CommandApdu(0x00, 0xA4, 0x00, 0x0C, {}, -1), "A4000C", "", 16},
      {"READ BINARY of 4 bytes", CommandApdu(0x00, 0xB0, 0x00, 0x00, {}, 4), "B00000", "970104", 19},
      {"SELECT 01 1E", CommandApdu(0x00, 0xA4, 0x02, 0x0C, hex("011E"), -1), "A4020C", "", 27},
      {"data and Le", CommandApdu(0x00, 0x88, 0x00, 0x00, hex("0011223344556677"), 256), "880000", "970100", 38},
      {"MSE with Le 256: no DO'97'", CommandApdu(0x00, 0x22, 0x41, 0xA6, hex("9101AA"), 256), "2241A6", "", 27},
      {"MSE with Le 255", CommandApdu(0x00, 0x22, 0x41, 0xA6, hex("9101AA"), 255), "2241A6", "9701FF", 30},
  };
  // The rows expect no DO'97' for Le 256 with instruction 22, while for B0 Le 256 gives 97 01 00.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SecureMessaging sm = session(0);
    Bytes produced = sm.protect(row.command).bytes();
    EXPECT_EQ(produced, protectedCommand(1, hex(row.insP1P2), row.command.data(), hex(row.do97)));
    EXPECT_EQ(produced.size(), row.size);
  }
}

TEST(SecureMessagingTest, ExpectedLengthObject) {
  struct Row {
    int64_t le;
    const char* do97;
  } rows[] = {{8, "970108"},       {255, "9701FF"},       {256, "970100"},      {300, "9702012C"},
              {4096, "97021000"}, {65535, "9702FFFF"}, {65536, "97020000"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.le);
    EXPECT_EQ(session(0).buildD097(CommandApdu(0x00, 0xB0, 0x00, 0x00, {}, row.le)), hex(row.do97));
  }
  // No Le and Le 0 give no DO'97'.
  for (int64_t le : {-1, 0}) {
    SecureMessaging sm = session(0);
    // With no DO'97', only the header, Lc, DO'8E' and Le remain: 16 bytes.
    EXPECT_EQ(sm.protect(CommandApdu(0x00, 0xB0, 0x00, 0x00, {}, le)).bytes().size(), 16u);
  }
}

// 239 bytes pad to 240, giving DO'87' of 244 bytes plus DO'8E' of 10, which makes 254 and fits a
// short Lc. 233 bytes also pad to 240, and DO'97' adds 3 more, which makes 257 and needs the
// extended form. In extended mode, Le 232 pads to 240 in the answer, and with DO'99' and DO'8E'
// the protected answer would be 258 bytes. Le 231 gives 250 bytes, which still fits.
TEST(SecureMessagingTest, ShortAndExtendedForms) {
  struct Row {
    const char* what;
    size_t dataLength;
    int64_t le;
    bool useExtendedMode;
    const char* lc;  // Lc as sent
    bool extended;
  } rows[] = {
      {"body of 254 bytes", 239, -1, false, "FE", false},
      {"body of 257 bytes", 233, 8, false, "000101", true},
      {"extended mode with Le 232", 0, 232, true, "00000D", true},
      {"extended mode with Le 231", 0, 231, true, "0D", false},
      {"Le 232 without extended mode", 0, 232, false, "0D", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SecureMessaging sm = session(0);
    CommandApdu protectedApdu =
        sm.protect(CommandApdu(0x00, 0xB0, 0x00, 0x00, Bytes(row.dataLength, 0x42), row.le), row.useExtendedMode);
    Bytes bytes = protectedApdu.bytes();
    EXPECT_EQ(protectedApdu.isExtended(), row.extended);
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 4 + static_cast<long>(hex(row.lc).size())), hex(row.lc));
    // An extended command asks for 65536 bytes and ends with 00 00; a short one asks for 256 and
    // ends with 00.
    EXPECT_EQ(protectedApdu.expectedResponseLength(), row.extended ? 65536 : 256);
    Bytes tail(bytes.end() - (row.extended ? 2 : 1), bytes.end());
    EXPECT_EQ(tail, Bytes(row.extended ? 2 : 1, 0x00));
  }
}

// Protection replaces the class byte with 0C, so class 00 and class 10 give identical bytes.
TEST(SecureMessagingTest, ClassByteHasNoEffect) {
  SecureMessaging first = session(7);
  SecureMessaging second = session(7);
  EXPECT_EQ(first.protect(CommandApdu(0x00, 0x86, 0x00, 0x00, hex("7C00"), 256)).bytes(),
            second.protect(CommandApdu(0x10, 0x86, 0x00, 0x00, hex("7C00"), 256)).bytes());
}

TEST(SecureMessagingTest, CounterIncrements) {
  struct Row {
    const char* before;
    const char* after;
  } rows[] = {{"0000000000000000", "0000000000000001"},
              {"00000000FFFFFFFF", "0000000100000000"},
              {"FFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFFF"},
              {"0001", "0000000000000002"}};
  // A counter shorter than 8 bytes is taken as left-padded with zeros, so 0001 advances to 2.
  for (const Row& row : rows) {
    SecureMessaging sm(SecureMessagingSupportedAlgorithms::DES, kKsEnc, kKsMac, hex(row.before));
    EXPECT_EQ(sm.incSSC(), hex(row.after)) << row.before;
  }
  SecureMessaging sm = session(0);
  sm.protect(CommandApdu(0x00, 0x84, 0x00, 0x00, {}, 8));
  sm.protect(CommandApdu(0x00, 0x84, 0x00, 0x00, {}, 8));
  EXPECT_EQ(sm.ssc(), counter(2));
}

TEST(SecureMessagingTest, CounterThatCannotAdvanceStopsProtectionAndUnprotection) {
  // None of these can be advanced to an 8-byte successor: one is all ones, and the others are not
  // 8 bytes long.
  for (const char* ssc : {"FFFFFFFFFFFFFFFF", "", "010000000000000000"}) {
    SCOPED_TRACE(ssc);
    SecureMessaging sm(SecureMessagingSupportedAlgorithms::DES, kKsEnc, kKsMac, hex(ssc));
    EXPECT_EQ(chipErrorOf([&] { sm.protect(CommandApdu(0x00, 0x84, 0x00, 0x00, {}, 8)); }), Kind::UnableToProtectAPDU);
    EXPECT_EQ(chipErrorOf([&] { sm.unprotect(sealed(0, kDo99)); }), Kind::UnableToUnprotectAPDU);
  }
}

// 65528 bytes pad to 65536, and DO'87' would need a length of 65537, which does not fit two length
// bytes. The counter has already moved to 1 by then. 65520 bytes pad to 65528, which fits DO'87',
// but the body of 65532 + 10 bytes exceeds 65535.
TEST(SecureMessagingTest, OversizedDataFailsAfterTheCounterMoved) {
  SecureMessaging sm = session(0);
  EXPECT_EQ(chipErrorOf([&] { sm.protect(CommandApdu(0x00, 0xD6, 0x00, 0x00, Bytes(65528, 0x01), -1)); }),
            Kind::InvalidASN1Value);
  EXPECT_EQ(sm.ssc(), counter(1));
  // DO'87' fits its length field, but the body does not fit two bytes of Lc.
  EXPECT_EQ(chipErrorOf([&] { sm.protect(CommandApdu(0x00, 0xD6, 0x00, 0x00, Bytes(65520, 0x01), -1)); }),
            Kind::UnableToProtectAPDU);
}

TEST(SecureMessagingTest, ChecksumObject) {
  SecureMessaging sm = session(0);
  // The length byte follows the MAC's size, so a 16-byte MAC gives 8E 10 and an empty one gives 8E
  // 00; a 256-byte MAC cannot be encoded in one length byte.
  EXPECT_EQ(sm.buildD08E(hex("0102030405060708")), hex("8E080102030405060708"));
  EXPECT_EQ(sm.buildD08E(Bytes(16, 0xAB)), concat({{0x8E, 0x10}, Bytes(16, 0xAB)}));
  EXPECT_EQ(sm.buildD08E({}), hex("8E00"));
  EXPECT_EQ(chipErrorOf([&] { sm.buildD08E(Bytes(256, 0x00)); }), Kind::UnableToProtectAPDU);
}

TEST(SecureMessagingTest, DataEncryption) {
  SecureMessaging sm = session(0);
  EXPECT_EQ(sm.padAndEncryptData(CommandApdu(0x00, 0xA4, 0x02, 0x0C, hex("010203"), -1)),
            tripleDESEncrypt(kKsEnc, hex("0102038000000000"), Bytes(8, 0x00)));
  // Eight bytes of data gain a whole block of padding, so the cryptogram is 16 bytes; a command
  // with no data cannot be encrypted.
  EXPECT_EQ(sm.padAndEncryptData(CommandApdu(0x00, 0xA4, 0x02, 0x0C, Bytes(8, 0x01), -1)).size(), 16u);
  EXPECT_EQ(chipErrorOf([&] { sm.padAndEncryptData(CommandApdu(0x00, 0xB0, 0x00, 0x00, {}, 4)); }),
            Kind::UnableToProtectAPDU);
}

TEST(SecureMessagingTest, FailedEncryptionSendsNoEmptyCryptogram) {
  // A 5-byte KSenc is refused by triple DES: protection fails instead of
  // building DO'87' around an empty cryptogram.
  SecureMessaging sm(SecureMessagingSupportedAlgorithms::DES, hex("0102030405"), kKsMac, counter(0));
  EXPECT_EQ(chipErrorOf([&] { sm.protect(CommandApdu(0x00, 0xA4, 0x02, 0x0C, hex("011E"), -1)); }),
            Kind::UnableToProtectAPDU);
}

TEST(SecureMessagingTest, OddInstructionDataTravelsInDo85) {
  SecureMessaging sm = session(0);
  Bytes offset = hex("54028000");
  // Instruction B1 is odd, so its data goes in DO'85' with no indicator byte. The 4 bytes pad to
  // 8, and the body is 10 + 3 + 10 = 23 = 0x17.
  Bytes produced = sm.protect(CommandApdu(0x00, 0xB1, 0x00, 0x00, offset, 163)).bytes();
  Bytes do85 = concat({{0x85, 0x08}, encrypt(offset)});
  Bytes do97 = hex("9701A3");
  Bytes cc = checksum(1, concat({pad8(hex("0CB10000")), do85, do97}));
  EXPECT_EQ(produced, concat({hex("0CB10000"), {0x17}, do85, do97, {0x8E, 0x08}, cc, {0x00}}));

  // The answer: DO'85' with the encrypted DO'53', no indicator byte.
  Bytes plain = concat({{0x53, 0x03}, hex("AABBCC")});
  Bytes answerDo85 = concat({{0x85, 0x08}, encrypt(plain)});
  // Sealed with counter 2: protect used 1 and unprotect advances to 2.
  EXPECT_EQ(sm.unprotect(sealed(2, concat({answerDo85, kDo99}))), (ResponseAPDU{plain, 0x90, 0x00}));
}

TEST(SecureMessagingTest, UnprotectsWellFormedAnswers) {
  struct Row {
    const char* what;
    Bytes objects;
    Bytes data;
  };
  // 130 bytes pad to 136, so DO'87' has length 137 and uses the long form 81 89.
  Bytes long130(130);
  for (size_t i = 0; i < long130.size(); ++i) long130[i] = static_cast<uint8_t>(i);
  Row rows[] = {
      {"DO'99' only", kDo99, {}},
      {"DO'87' and DO'99'", concat({do87Of(hex("60145F01")), kDo99}), hex("60145F01")},
      {"DO'87' with a long length", concat({do87Of(long130), kDo99}), long130},
      {"DO'87' holding the indicator only", concat({hex("870101"), kDo99}), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SecureMessaging sm = session(1);
    // Each session starts at 1, and the answers are sealed with 2, the value unprotect moves to
    // before it checks.
    EXPECT_EQ(sm.unprotect(sealed(2, row.objects)), (ResponseAPDU{row.data, 0x90, 0x00}));
  }
  // The inner status is the one of DO'99'.
  SecureMessaging sm = session(1);
  EXPECT_EQ(sm.unprotect(sealed(2, hex("99026282"))), (ResponseAPDU{{}, 0x62, 0x82}));
}

TEST(SecureMessagingTest, OtherOuterStatusesComeBackUnchanged) {
  SecureMessaging sm = session(1);
  ResponseAPDU plain{hex("0102"), 0x6A, 0x82};
  // An answer whose outer status is not 90 00 is returned as it is, but the counter still
  // advances.
  EXPECT_EQ(sm.unprotect(plain), plain);
  EXPECT_EQ(sm.ssc(), counter(2));
}

TEST(SecureMessagingTest, RefusesAnswersThatAreNotAuthenticated) {
  struct Row {
    const char* what;
    ResponseAPDU answer;
    Kind kind;
  };
  ResponseAPDU good = sealed(2, concat({do87Of(hex("60145F01")), kDo99}));
  // Flips the lowest bit of one byte of a correctly sealed answer. Index 3 is the first cryptogram
  // byte and index 13 is the 90 of DO'99', because DO'87' takes 11 bytes.
  auto flipped = [&](size_t index) {
    ResponseAPDU copy = good;
    copy.data[index] ^= 0x01;
    return copy;
  };
  // Keeps DO'99' and follows it with a DO'8E' holding only the first 4 bytes of the correct
  // checksum.
  ResponseAPDU shortChecksum = sealed(2, kDo99);
  shortChecksum.data.resize(4);
  shortChecksum.data.insert(shortChecksum.data.end(), {0x8E, 0x04});
  Bytes fullChecksum = checksum(2, kDo99);
  shortChecksum.data.insert(shortChecksum.data.end(), fullChecksum.begin(), fullChecksum.begin() + 4);
  ResponseAPDU truncated = good;
  // Cutting 3 bytes leaves DO'8E' claiming 8 bytes with only 5 present.
  truncated.data.resize(good.data.size() - 3);

  Row rows[] = {
      // Each of the first five was taken as a plain success without any checksum.
      {"no data at all", {{}, 0x90, 0x00}, Kind::MissingMandatoryFields},
      {"two bytes that look like a status", {hex("9000"), 0x90, 0x00}, Kind::MissingMandatoryFields},
      {"four bytes without DO'99'", {hex("01029000"), 0x90, 0x00}, Kind::MissingMandatoryFields},
      {"checksum where DO'99' belongs", {concat({do87Of(hex("01")), hex("8E080102030405060708")}), 0x90, 0x00},
       Kind::MissingMandatoryFields},
      {"DO'87' and a short tail", {concat({do87Of(hex("01")), hex("9902")}), 0x90, 0x00}, Kind::MissingMandatoryFields},
      {"DO'99' without DO'8E'", {kDo99, 0x90, 0x00}, Kind::MissingMandatoryFields},
      {"DO'8E' running past the end", {concat({kDo99, hex("8E08010203")}), 0x90, 0x00}, Kind::MissingMandatoryFields},
      {"truncated answer", truncated, Kind::MissingMandatoryFields},
      {"four-byte checksum", shortChecksum, Kind::InvalidResponseChecksum},
      {"changed cryptogram", flipped(3), Kind::InvalidResponseChecksum},
      {"changed DO'99'", flipped(13), Kind::InvalidResponseChecksum},
      {"changed checksum", flipped(good.data.size() - 1), Kind::InvalidResponseChecksum},
      {"checksum of another counter", sealed(3, kDo99), Kind::InvalidResponseChecksum},
      {"indicator other than 01", {hex("870502AABBCCDD99029000"), 0x90, 0x00}, Kind::D087Malformed},
      {"DO'87' of length 0", {hex("87000199029000"), 0x90, 0x00}, Kind::D087Malformed},
      {"DO'87' running past the end", {hex("871001AABB"), 0x90, 0x00}, Kind::D087Malformed},
      {"DO'87' length 80", {hex("878001"), 0x90, 0x00}, Kind::CannotDecodeASN1Length},
      {"DO'87' tag alone", {hex("87"), 0x90, 0x00}, Kind::CannotDecodeASN1Length},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SecureMessaging sm = session(1);
    EXPECT_EQ(chipErrorOf([&] { sm.unprotect(row.answer); }), row.kind);
    // Refused answers still leave the counter advanced to 2.
    EXPECT_EQ(sm.ssc(), counter(2));
  }
}

TEST(SecureMessagingTest, RefusesCryptogramsThatDoNotDecryptToPaddedData) {
  // All zeros decrypt without the 0x80 padding marker, and 5 bytes are not a whole number of
  // 8-byte blocks, so unpadding fails in both cases.
  Bytes zeros = tripleDESEncrypt(kKsEnc, Bytes(8, 0x00), Bytes(8, 0x00));
  Bytes notBlocks = hex("0102030405");
  for (const Bytes& cryptogram : {zeros, notBlocks}) {
    Bytes do87 = concat({{0x87, static_cast<uint8_t>(cryptogram.size() + 1), 0x01}, cryptogram});
    SecureMessaging sm = session(1);
    EXPECT_EQ(chipErrorOf([&] { sm.unprotect(sealed(2, concat({do87, kDo99}))); }), Kind::UnableToUnprotectAPDU);
  }
}

TEST(SecureMessagingTest, LogsTheStepsOfOneProtection) {
  testing::LogCapture capture;
  SecureMessaging sm = session(0);
  sm.protect(CommandApdu(0x00, 0xB0, 0x00, 0x00, {}, 4));
  // With private data hidden, every value is masked and only the step names show, in the order
  // protect runs them.
  std::vector<std::string> expected = {
      "\t\tSSC: <private>",  "\tIncrement SSC with 1",     "\t\tSSC: <private>",
      "Mask class byte and pad command header",              "\tCmdHeader: <private>",
      "Build DO'97",          "\tDO97: <private>",          "<private>",
      "\tM: <private>",       "Compute MAC of M",           "\tConcatenate SSC and M and add padding",
      "\t\tN: <private>",     "\tCompute MAC over N with KSmac", "\t\tCC: <private>",
      "Build DO'8E",          "\tDO8E: <private>",          "Construct and send protected APDU",
      "\tProtectedAPDU: <private>"};
  EXPECT_EQ(capture.messages("secureMessaging"), expected);

  // In clear, the step text names the objects and DO'97' is a decimal list.
  capture.clear();
  ChipLogger::setPrivateDataVisible(true);
  SecureMessaging withData = session(0);
  withData.protect(CommandApdu(0x00, 0x88, 0x00, 0x00, hex("01"), 4));
  ChipLogger::setPrivateDataVisible(false);
  std::vector<std::string> lines = capture.messages("secureMessaging");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Concatenate CmdHeader and DO87 and DO97"), lines.end());
  // In clear, DO'97' is printed as a decimal list: 97 01 04 gives [151, 1, 4].
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\tDO97: [151, 1, 4]"), lines.end());
}

// The checksum comparison is written with its outcome as true or false.
TEST(SecureMessagingTest, LogsTheChecksumComparisonAsTrueOrFalse) {
  const ResponseAPDU good = sealed(2, kDo99);
  ResponseAPDU spoilt = good;
  spoilt.data.back() ^= 0x01;
  const std::pair<const ResponseAPDU*, std::string> rows[] = {{&good, "true"}, {&spoilt, "false"}};
  for (const auto& [answer, outcome] : rows) {
    SCOPED_TRACE(outcome);
    testing::LogCapture capture("secureMessaging");
    ChipLogger::setPrivateDataVisible(true);
    SecureMessaging sm = session(1);
    try {
      sm.unprotect(*answer);
    } catch (const ZUDIvevaravIrarazError&) {
    }
    ChipLogger::setPrivateDataVisible(false);
    // Both cases compare the received last 8 bytes against the correct checksum, which is the last
    // 8 bytes of the good answer.
    const std::string received = binToHexRep(ByteView(answer->data).last(8));
    const std::string computed = binToHexRep(ByteView(good.data).last(8));
    const std::vector<std::string> lines = capture.messages("secureMessaging");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\t\t" + received + "  == " + computed + " ? " + outcome),
              lines.end());
  }
}

// Records each overridable step that protection calls, then runs the step as given.
class RecordingSecureMessaging : public SecureMessaging {
 public:
  // Copies the given session's keys and counter, so the recorder continues from the same state.
  explicit RecordingSecureMessaging(const SecureMessaging& session) : SecureMessaging(session) {}

  Bytes incSSC() override { return record("incSSC", SecureMessaging::incSSC()); }
  Bytes maskClassAndPad(const CommandApdu& apdu) override {
    return record("maskClassAndPad", SecureMessaging::maskClassAndPad(apdu));
  }
  Bytes buildD087(const CommandApdu& apdu) override { return record("buildD087", SecureMessaging::buildD087(apdu)); }
  Bytes padAndEncryptData(const CommandApdu& apdu) override {
    return record("padAndEncryptData", SecureMessaging::padAndEncryptData(apdu));
  }
  Bytes buildD097(const CommandApdu& apdu) override { return record("buildD097", SecureMessaging::buildD097(apdu)); }
  Bytes buildD08E(const Bytes& mac) override { return record("buildD08E", SecureMessaging::buildD08E(mac)); }

  std::vector<std::string> calls;

 private:
  // Records the step's name, then passes through the result of the base implementation unchanged.
  Bytes record(const char* step, Bytes result) {
    calls.emplace_back(step);
    return result;
  }
};

TEST(SecureMessagingTest, ProtectionCallsItsStepsThroughTheOverridableOperations) {
  RecordingSecureMessaging sm(session(0));
  EXPECT_EQ(sm.protect(CommandApdu(0x00, 0xA4, 0x02, 0x0C, hex("011E"), 4)).bytes(),
            protectedCommand(1, hex("A4020C"), hex("011E"), hex("970104")));
  // The order shows the header being masked before the data is encrypted, and the data being
  // encrypted before DO'87' is built.
  EXPECT_EQ(sm.calls, (std::vector<std::string>{"incSSC", "maskClassAndPad", "padAndEncryptData", "buildD087",
                                                "buildD097", "buildD08E"}));
  sm.calls.clear();
  sm.unprotect(sealed(2, kDo99));
  // Unprotection uses only the counter step among the overridable operations.
  EXPECT_EQ(sm.calls, std::vector<std::string>{"incSSC"});
}

// A session whose steps are overridden still reads the chip after BAC.
TEST(SecureMessagingTest, OverriddenStepsStillReadTheVirtualChip) {
  testing::ChipSession chip;
  BACHandler(chip.reader).performBACAndGetSessionKeys(chip.passport.mrzKey());
  auto recording = std::make_shared<RecordingSecureMessaging>(*chip.reader->secureMessaging());
  chip.reader->setSecureMessaging(recording);
  EXPECT_EQ(chip.read(DataGroupId::DG1), chip.passport.dataGroup(1));
  const auto count = [&](const std::string& step) {
    return std::count(recording->calls.begin(), recording->calls.end(), step);
  };
  // Each command calls buildD08E once when protected, and each command and answer calls incSSC
  // once, so incSSC is called twice as often as buildD08E.
  EXPECT_GE(count("buildD08E"), 2);  // SELECT and READ BINARY at least
  EXPECT_EQ(count("maskClassAndPad"), count("buildD08E"));
  EXPECT_EQ(count("incSSC"), 2 * count("buildD08E"));
  EXPECT_EQ(count("padAndEncryptData"), count("buildD087"));
  EXPECT_GE(count("buildD087"), 1);  // the SELECT's file id
}

// The session's contexts follow its keys: a new key, a copy and a moved
// session each protect as a session made with those keys from the start.
TEST(SecureMessagingTest, ContextsFollowTheKeysThroughChangesCopiesAndMoves) {
  const CommandApdu select(0x00, 0xA4, 0x02, 0x0C, hex("011E"), -1);
  const Bytes otherMac = hex("0123456789ABCDEFFEDCBA9876543210");
  const Bytes otherEnc = hex("00112233445566778899AABBCCDDEEFF");
  SecureMessaging changed = session(3);
  // Setting the keys after construction must give the same output as building the session with
  // those keys.
  changed.setKsmac(otherMac);
  changed.setKsenc(otherEnc);
  SecureMessaging fresh(SecureMessagingSupportedAlgorithms::DES, otherEnc, otherMac, counter(3));
  EXPECT_EQ(changed.protect(select).bytes(), fresh.protect(select).bytes());

  SecureMessaging original = session(5);
  SecureMessaging copy = original;
  SecureMessaging moved = session(5);
  SecureMessaging target = std::move(moved);
  const Bytes expected = original.protect(select).bytes();
  EXPECT_EQ(copy.protect(select).bytes(), expected);
  EXPECT_EQ(target.protect(select).bytes(), expected);
  // The copy and the original protect independently, each starting from counter 5, so they end at
  // the same value.
  EXPECT_EQ(copy.ssc(), original.ssc());
}

// The buffers one protection leaves behind hold nothing the next command picks up.
TEST(SecureMessagingTest, ShortCommandAfterALongOneIsFormedAfresh) {
  SecureMessaging sm = session(7);
  // The long command takes counter 8, so the SELECT and the READ that follow use 9 and 10.
  sm.protect(CommandApdu(0x00, 0xD6, 0x00, 0x00, Bytes(300, 0x5A), 1000));
  EXPECT_EQ(sm.protect(CommandApdu(0x00, 0xA4, 0x02, 0x0C, hex("011E"), -1)).bytes(),
            protectedCommand(9, hex("A4020C"), hex("011E"), {}));
  EXPECT_EQ(sm.protect(CommandApdu(0x00, 0xB0, 0x00, 0x00, {}, 4)).bytes(),
            protectedCommand(10, hex("B00000"), {}, hex("970104")));
}

}  // namespace
}  // namespace Quellora
