/*
 * Drives TagReader's command methods through a ScriptedReader that holds the expected command
 * bytes and a reply for each one, and checks both the bytes sent and how replies and failures come
 * back. Table rows pair a call with its full command in hex. The tests then check that every
 * scripted exchange was used and that refused arguments send nothing to the tag. They also check
 * that GENERAL AUTHENTICATE resends only once, and only after a wrong-length status.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/nfc/NFCReaderError.h"
#include "tests/chip/transport/TransportTestSupport.h"

// The chip commands of TagReader, byte for byte.
namespace Quellora {
namespace {

using transporttest::hex;
using transporttest::ScriptedReader;
using Kind = ZUDIvevaravIrarazError::Kind;

// OID encodings checked with `openssl asn1parse -genstr OID:...`.
constexpr const char* kCaOid = "0.4.0.127.0.7.2.2.3.2.2";    // 06 0A 04007F00070202030202
constexpr const char* kPaceOid = "0.4.0.127.0.7.2.2.4.2.2";  // 06 0A 04007F00070202040202

// Each command string runs CLA INS P1 P2, then Lc, data and Le. Key id 0 gives the same bytes as
// no id. Id 1 adds 84 01 01 and raises Lc from 0C to 0F. Id 300 (0x012C) adds 84 02 01 2C, giving
// Lc 10. In the multi-byte arc row, 1.2 packs into 2A and 840 packs into 86 48 in base 128. The
// mutual-auth rows carry 83 with the key reference and have no Le byte.
TEST(TagReaderCommandsTest, CommandBytes) {
  struct Row {
    const char* what;
    std::function<ResponseAPDU(TagReader&)> call;
    const char* command;
  } rows[] = {
      {"GET CHALLENGE", [](TagReader& r) { return r.getChallenge(); }, "0084000008"},
      {"INTERNAL AUTHENTICATE", [](TagReader& r) { return r.doInternalAuthentication(hex("0102030405060708"), false); },
       "00880000080102030405060708" "00"},
      {"INTERNAL AUTHENTICATE, extended",
       [](TagReader& r) { return r.doInternalAuthentication(hex("0102030405060708"), true); },
       "00880000" "000008" "0102030405060708" "FFFF"},
      {"EXTERNAL AUTHENTICATE", [](TagReader& r) { return r.doMutualAuthentication(hex("AABBCC")); },
       "0082000003AABBCC00"},
      {"MSE:Set KAT", [](TagReader& r) { return r.sendMSEKAT(hex("910401020304"), std::nullopt); },
       "002241A606910401020304" "00"},
      {"MSE:Set KAT with id", [](TagReader& r) { return r.sendMSEKAT(hex("910401020304"), hex("840101")); },
       "002241A609910401020304840101" "00"},
      {"MSE:Set AT for chip authentication", [&](TagReader& r) { return r.sendMSESetATIntAuth(kCaOid, std::nullopt); },
       "002241A40C800A04007F00070202030202" "00"},
      {"MSE:Set AT with key id 0", [&](TagReader& r) { return r.sendMSESetATIntAuth(kCaOid, 0); },
       "002241A40C800A04007F00070202030202" "00"},
      {"MSE:Set AT with key id 1", [&](TagReader& r) { return r.sendMSESetATIntAuth(kCaOid, 1); },
       "002241A40F800A04007F00070202030202840101" "00"},
      {"MSE:Set AT with key id 300", [&](TagReader& r) { return r.sendMSESetATIntAuth(kCaOid, 300); },
       "002241A410800A04007F0007020203020284020" "12C" "00"},
      {"MSE:Set AT for PACE", [&](TagReader& r) { return r.sendMSESetATMutualAuth(kPaceOid, 0x01); },
       "0022C1A40F800A04007F00070202040202830101"},
      {"MSE:Set AT with a multi-byte arc", [&](TagReader& r) { return r.sendMSESetATMutualAuth("1.2.840.10045.2.1", 2); },
       "0022C1A40C80072A8648CE3D0201830102"},
      {"SELECT file", [](TagReader& r) { return r.selectFile(hex("0101")); }, "00A4020C020101"},
      {"SELECT application", [](TagReader& r) { return r.selectPassportApplication(); }, "00A4040C07A0000002471001"},
  };
  // Each row gets a fresh script that answers 01 02 with status 90 00. The call must return that
  // reply unchanged, and a remaining() of zero shows the one expected command was consumed.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedReader scripted;
    scripted.expect(row.command, "01029000");
    EXPECT_EQ(row.call(scripted.reader), (ResponseAPDU{hex("0102"), 0x90, 0x00}));
    EXPECT_EQ(scripted.tag->remaining(), 0u);
  }
}

// Every OID here is refused with InvalidDataPassed before any byte reaches the tag: empty, a
// single arc, a non-numeric arc, a first arc of 3, a second arc of 40 under arc 1, an empty arc
// and a trailing dot. File ids must be exactly two bytes, so empty, one-byte and three-byte ids
// are refused the same way.
TEST(TagReaderCommandsTest, RefusesMalformedArguments) {
  for (const char* oid : {"", "1", "0.4.0.x", "3.1", "1.40", "0..1", "1.2."}) {
    SCOPED_TRACE(oid);
    ScriptedReader scripted;
    EXPECT_EQ(chipErrorOf([&] { scripted.reader.sendMSESetATMutualAuth(oid, 1); }), Kind::InvalidDataPassed);
    EXPECT_TRUE(scripted.tag->received().empty());
  }
  for (const char* fileId : {"", "01", "01011E"}) {
    SCOPED_TRACE(fileId);
    ScriptedReader scripted;
    EXPECT_EQ(chipErrorOf([&] { scripted.reader.selectFile(hex(fileId)); }), Kind::InvalidDataPassed);
    EXPECT_TRUE(scripted.tag->received().empty());
  }
}

// The data is wrapped in a 7C object before sending, so 81 01 AA becomes 7C 03 81 01 AA with Lc
// 05. A step that is not last uses CLA 10 instead of 00. Le 256 is written 00 and Le 20 is written
// 14.
TEST(TagReaderCommandsTest, GeneralAuthenticate) {
  struct Row {
    const char* what;
    Bytes data;
    int64_t le;
    bool isLast;
    const char* command;
  } rows[] = {
      {"chained step", hex("8101AA"), 256, false, "1086000005" "7C038101AA" "00"},
      {"last step", hex("8101AA"), 256, true, "0086000005" "7C038101AA" "00"},
      {"empty data", {}, 256, false, "10860000027C0000"},
      {"own Le", hex("01"), 20, true, "0086000003" "7C0101" "14"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedReader scripted;
    // The reply's 7C wrapper is stripped, so 7C 02 81 00 comes back as the data 81 00.
    scripted.expect(row.command, "7C0281009000");
    EXPECT_EQ(scripted.reader.sendGeneralAuthenticate(row.data, row.le, row.isLast),
              (ResponseAPDU{hex("8100"), 0x90, 0x00}));
  }
}

// After status 67 00, the same command is sent once more with Le 00. A second 67 00 is not
// retried; it is thrown as ResponseError carrying that status, and both scripted exchanges are
// used.
TEST(TagReaderCommandsTest, GeneralAuthenticateResendsOnceAfterWrongLength) {
  ScriptedReader scripted;
  scripted.expect("0086000003" "7C0101" "14", "6700");
  scripted.expect("0086000003" "7C0101" "00", "7C0281009000");
  EXPECT_EQ(scripted.reader.sendGeneralAuthenticate(hex("01"), 20, true).data, hex("8100"));

  ScriptedReader twice;
  twice.expect("0086000003" "7C0101" "14", "6700");
  twice.expect("0086000003" "7C0101" "00", "6700");
  try {
    twice.reader.sendGeneralAuthenticate(hex("01"), 20, true);
    ADD_FAILURE() << "no error";
  } catch (const ZUDIvevaravIrarazError& error) {
    EXPECT_EQ(error.kind(), Kind::ResponseError);
    EXPECT_EQ(error.sw1(), 0x67);
    EXPECT_EQ(error.sw2(), 0x00);
  }
  EXPECT_EQ(twice.tag->remaining(), 0u);
}

// Only the wrong-length status leads to a resend. A reply without a 7C object, or with another
// outer object, is InvalidASN1Value; 6A80 is ResponseError; and 6300 maps to InvalidMRZKey, each
// after exactly one command.
TEST(TagReaderCommandsTest, GeneralAuthenticateDoesNotResendOtherFailures) {
  struct Row {
    const char* what;
    const char* response;
    Kind kind;
  } rows[] = {
      {"no 7C object", "9000", Kind::InvalidASN1Value},
      {"another object", "8100" "9000", Kind::InvalidASN1Value},
      {"another status", "6A80", Kind::ResponseError},
      {"wrong key", "6300", Kind::InvalidMRZKey},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedReader scripted;
    // Called with only empty data, the defaults give a chained step with Le 00, the same bytes as
    // the empty-data row of the table above.
    scripted.expect("10860000027C0000", row.response);
    EXPECT_EQ(chipErrorOf([&] { scripted.reader.sendGeneralAuthenticate({}); }), row.kind);
    EXPECT_EQ(scripted.tag->received().size(), 1u);
  }
  // A lost tag connection comes out as the platform NFCReaderError, not wrapped in the chip error,
  // and the command is not sent again.
  ScriptedReader lost;
  lost.tag->expectFailure(hex("10860000027C0000"), platform::NFCReaderError::Code::readerTransceiveErrorTagConnectionLost);
  EXPECT_THROW(lost.reader.sendGeneralAuthenticate({}), platform::NFCReaderError);
  EXPECT_EQ(lost.tag->received().size(), 1u);
}

// Card access first selects 3F00 with P1 00, then selects file 011C with P1 02, then reads a
// 4-byte header. The header 31 0A means a 2-byte header and 10 content bytes, so the second read
// asks for 0A bytes at offset 2 and the result is the 12-byte file.
TEST(TagReaderCommandsTest, ReadCardAccess) {
  ScriptedReader scripted;
  scripted.expect("00A4000C023F00", "9000");
  scripted.expect("00A4020C02011C", "9000");
  scripted.expect("00B0000004", "310A30089000");
  scripted.expect("00B000020A", "3008060204001234567802019000");
  EXPECT_EQ(scripted.reader.readCardAccess(), hex("310A300806020400123456780201"));
  EXPECT_EQ(scripted.tag->remaining(), 0u);

  // If the first SELECT fails with 6A82, the read stops there with ResponseError and no other
  // command is sent.
  ScriptedReader missing;
  missing.expect("00A4000C023F00", "6A82");
  EXPECT_EQ(chipErrorOf([&] { missing.reader.readCardAccess(); }), Kind::ResponseError);
  EXPECT_EQ(missing.tag->received().size(), 1u);
}

}  // namespace
}  // namespace Quellora
