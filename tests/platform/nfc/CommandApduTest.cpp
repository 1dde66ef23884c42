/*
 * Tests that CommandApdu parses each ISO 7816-4 command case (1 to 4, short and extended) into
 * header, data and Le, and encodes it back to the same bytes. It also checks that parse refuses
 * byte strings that are not exactly one command, and that the constructor picks the short form
 * whenever Lc and Le both fit it. Lengths no form can hold throw NFCReaderError, and description()
 * names the instruction and the data length but never the data bytes. Hex text is turned into
 * bytes by hex() throughout.
 */
#include "platform/nfc/CommandApdu.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/nfc/NFCReaderError.h"

namespace Quellora::platform {
namespace {

// Reads the text two characters at a time as one hex byte, so "0084000008" gives 00 84 00 00 08. A
// trailing odd digit is dropped and empty text gives no bytes. Spaces are not skipped: callers
// remove them first, or a pair like "0 " would misread.
Bytes hex(const std::string& text) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// One well-formed command, where le is -1 when the command has no Le field and data is the
// expected body as hex text.
struct ParseRow {
  const char* what;
  const char* bytes;
  const char* data;
  int64_t le;
  bool extended;
};

// Short Le 00 reads as 256 and extended Le 0000 as 65536. The extended form starts with a 00 byte
// after the four header bytes, followed by a two-byte Lc and/or a two-byte Le, as in "00 0004"
// giving Le 4.
const ParseRow kWellFormed[] = {
    {"case 1", "00A4020C", "", -1, false},
    {"case 2 short", "0084000008", "", 8, false},
    {"case 2 short, Le 00 is 256", "00B0000000", "", 256, false},
    {"case 3 short", "00A4020C02011E", "011E", -1, false},
    {"case 4 short", "0088000003AABBCC00", "AABBCC", 256, false},
    {"case 4 short, Le 20", "0086000002810014", "8100", 20, false},
    {"case 2 extended", "00B00000000004", "", 4, true},
    {"case 2 extended, Le 0000 is 65536", "00B00000000000", "", 65536, true},
    {"case 3 extended", "00A4020C000002011E", "011E", -1, true},
    {"case 4 extended", "00880000 000003 010203 FFFF", "010203", 65535, true},
    {"case 4 extended, Le 0000 is 65536", "00B10000 000004 54028000 0000", "54028000", 65536, true},
};

TEST(CommandApduTest, ParsesEveryCaseAndEncodesItBackTheSameWay) {
  for (const ParseRow& row : kWellFormed) {
    SCOPED_TRACE(row.what);
    std::string bytesText = row.bytes;
    // The rows group fields with spaces for reading, and hex() would mispair the digits if they
    // stayed.
    std::erase(bytesText, ' ');
    std::optional<CommandApdu> apdu = CommandApdu::parse(hex(bytesText));
    ASSERT_TRUE(apdu.has_value());
    // INS is the second header byte, after CLA.
    EXPECT_EQ(apdu->instructionCode(), hex(bytesText)[1]);
    EXPECT_EQ(apdu->data(), hex(row.data));
    EXPECT_EQ(apdu->expectedResponseLength(), row.le);
    EXPECT_EQ(apdu->isExtended(), row.extended);
    // The re-encoded bytes must equal the input, so parsing keeps the short or extended form it
    // was given.
    EXPECT_EQ(apdu->bytes(), hex(bytesText));
  }
}

TEST(CommandApduTest, ReadsTheHeaderFields) {
  // CLA 10, INS 86, P1 00, P2 00, Lc 02, data 7C00, then Le byte 00, which reads as 256.
  std::optional<CommandApdu> apdu = CommandApdu::parse(hex("10860000027C0000"));
  ASSERT_TRUE(apdu.has_value());
  EXPECT_EQ(apdu->instructionClass(), 0x10);
  EXPECT_EQ(apdu->instructionCode(), 0x86);
  EXPECT_EQ(apdu->p1Parameter(), 0x00);
  EXPECT_EQ(apdu->p2Parameter(), 0x00);
  EXPECT_EQ(apdu->data(), hex("7C00"));
  EXPECT_EQ(apdu->expectedResponseLength(), 256);
}

TEST(CommandApduTest, RefusesBytesThatAreNotExactlyOneCommand) {
  const char* const malformed[] = {
      "",                    // nothing
      "00A402",              // short header
      "00A4020C03011E",      // Lc longer than the data
      "00A4020C01011E0000",  // bytes after Le
      "00B0000000FF",        // extended marker without a two-byte Le
      "00A4020C000000011E",  // extended Lc of zero
      "00A4020C000003011E",  // extended Lc longer than the data
      "00A4020C000002011E00",  // one byte where a two-byte Le belongs
  };
  // parse reports each of these by returning no value rather than by throwing.
  for (const char* bytes : malformed) {
    SCOPED_TRACE(bytes);
    EXPECT_FALSE(CommandApdu::parse(hex(bytes)).has_value());
  }
}

// A short Lc holds 1 to 255 data bytes and a short Le holds 1 to 256. Anything larger switches the
// whole command to the extended form.
TEST(CommandApduTest, PicksTheShortFormWhenDataAndLeFitIt) {
  struct Row {
    size_t dataLength;
    int64_t le;
    bool extended;
    const char* tail;  // the bytes after the header and data
  } rows[] = {
      {0, -1, false, ""},      {0, 1, false, "01"},         {0, 256, false, "00"},
      {0, 257, true, "000101"}, {0, 65536, true, "000000"}, {255, -1, false, ""},
      {255, 256, false, "00"},  {256, -1, true, ""},         {256, 4, true, "0004"},
      {2, 0, false, "00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.dataLength) + " data bytes, Le " + std::to_string(row.le));
    // The arguments are CLA, INS, P1, P2, data and Le, where an Le of -1 means no Le field.
    CommandApdu apdu(0x00, 0xB0, 0x01, 0x02, Bytes(row.dataLength, 0xAA), row.le);
    EXPECT_EQ(apdu.isExtended(), row.extended);
    Bytes expected = hex("00B00102");
    // With no data there is no Lc at all. The tail then carries the extended marker itself, so Le
    // 257 is written 00 01 01.
    if (row.dataLength > 0) {
      if (row.extended) {
        // The extended Lc is a 00 marker and then the length big-endian, so 256 data bytes give 00
        // 01 00.
        expected.insert(expected.end(), {0x00, static_cast<uint8_t>(row.dataLength >> 8),
                                         static_cast<uint8_t>(row.dataLength)});
      } else {
        expected.push_back(static_cast<uint8_t>(row.dataLength));
      }
      expected.insert(expected.end(), row.dataLength, 0xAA);
    }
    // When data is present the extended Le is two bytes with no further marker, as in {256, 4}
    // ending in 00 04. The row {2, 0} writes Le 0 as the single byte 00.
    Bytes tail = hex(row.tail);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(apdu.bytes(), expected);
    // Only the data is compared on the way back in; the expected bytes built above are themselves
    // what gets parsed.
    std::optional<CommandApdu> reparsed = CommandApdu::parse(expected);
    ASSERT_TRUE(reparsed.has_value());
    EXPECT_EQ(reparsed->data(), apdu.data());
  }
}

TEST(CommandApduTest, RefusesLengthsNoEncodingHolds) {
  // An object is constructed and discarded, so only the constructor's check on the lengths is
  // exercised.
  auto make = [](size_t dataLength, int64_t le) { CommandApdu(0x00, 0xB0, 0x00, 0x00, Bytes(dataLength, 0x01), le); };
  EXPECT_THROW(make(65536, -1), NFCReaderError);
  EXPECT_THROW(make(0, 65537), NFCReaderError);
  EXPECT_THROW(make(0, -2), NFCReaderError);
  // This is the largest pair the extended form holds: 65535 data bytes with Le written as 0000.
  EXPECT_NO_THROW(make(65535, 65536));
  try {
    // Beyond the type, the error carries the length code and its fixed message.
    make(0, 70000);
  } catch (const NFCReaderError& error) {
    EXPECT_EQ(error.code(), NFCReaderError::Code::readerErrorInvalidParameterLength);
    EXPECT_STREQ(error.what(), "Invalid parameter length");
  }
}

// The description names the instruction byte and the data length. The data bytes must appear
// neither run together nor spaced.
TEST(CommandApduTest, DescriptionLeavesTheDataOut) {
  CommandApdu apdu(0x00, 0x88, 0x00, 0x00, hex("0123456789ABCDEF"), 256);
  std::string description = apdu.description();
  EXPECT_NE(description.find("INS 88"), std::string::npos);
  EXPECT_NE(description.find("8 bytes"), std::string::npos);
  EXPECT_EQ(description.find("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(description.find("01 23"), std::string::npos);
}

}  // namespace
}  // namespace Quellora::platform
