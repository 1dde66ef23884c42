/*
 * Pins down decodeError, which turns an ISO 7816 status word pair (SW1, SW2) into text. Most pairs
 * come from a fixed table of exact matches. SW1 0x61 and 0x6C write SW2 into the text as a decimal
 * count, and SW1 0x64 gives one text for any SW2. Every other pair falls back to an "Unknown
 * error" line that shows both bytes as two uppercase hex digits followed by a trailing space. The
 * last tests walk all 65,536 pairs to check that no text is empty and that the texts starting
 * "Wrong length" and "End of file" keep those prefixes.
 */
#include "chip/base/StatusWordTexts.h"

#include <gtest/gtest.h>

namespace Quellora {
namespace {

struct StatusRow {
  uint8_t sw1;
  uint8_t sw2;
  std::string text;
};

// Each row is matched on both bytes exactly: 0x63 0x0C hits the counter text, yet 0x63 0xC0 and
// 0x63 0xCF fall back to the unknown line in the next test.
const StatusRow kTable[] = {
    {0x62, 0x00, "No information given"},
    {0x62, 0x81, "Part of returned data may be corrupted"},
    {0x62, 0x82, "End of file/record reached before reading Le bytes"},
    {0x62, 0x83, "Selected file invalidated"},
    {0x62, 0x84, "FCI not formatted according to ISO7816-4 section 5.1.5"},
    {0x63, 0x81, "File filled up by the last write"},
    {0x63, 0x82, "Card Key not supported"},
    {0x63, 0x83, "Reader Key not supported"},
    {0x63, 0x84, "Plain transmission not supported"},
    {0x63, 0x85, "Secured Transmission not supported"},
    {0x63, 0x86, "Volatile memory not available"},
    {0x63, 0x87, "Non Volatile memory not available"},
    {0x63, 0x88, "Key number not valid"},
    {0x63, 0x89, "Key length is not correct"},
    {0x63, 0x0C, "Counter provided by X (valued from 0 to 15) (exact meaning depending on the command)"},
    {0x65, 0x00, "No information given"},
    {0x65, 0x81, "Memory failure"},
    {0x67, 0x00, "Wrong length"},
    {0x68, 0x00, "No information given"},
    {0x68, 0x81, "Logical channel not supported"},
    {0x68, 0x82, "Secure messaging not supported"},
    {0x68, 0x83, "Last command of the chain expected"},
    {0x68, 0x84, "Command chaining not supported"},
    {0x69, 0x00, "No information given"},
    {0x69, 0x81, "Command incompatible with file structure"},
    {0x69, 0x82, "Security status not satisfied"},
    {0x69, 0x83, "Authentication method blocked"},
    {0x69, 0x84, "Referenced data invalidated"},
    {0x69, 0x85, "Conditions of use not satisfied"},
    {0x69, 0x86, "Command not allowed (no current EF)"},
    {0x69, 0x87, "Expected SM data objects missing"},
    {0x69, 0x88, "SM data objects incorrect"},
    {0x6A, 0x00, "No information given"},
    {0x6A, 0x80, "Incorrect parameters in the data field"},
    {0x6A, 0x81, "Function not supported"},
    {0x6A, 0x82, "File not found"},
    {0x6A, 0x83, "Record not found"},
    {0x6A, 0x84, "Not enough memory space in the file"},
    {0x6A, 0x85, "Lc inconsistent with TLV structure"},
    {0x6A, 0x86, "Incorrect parameters P1-P2"},
    {0x6A, 0x87, "Lc inconsistent with P1-P2"},
    {0x6A, 0x88, "Referenced data not found"},
    {0x6B, 0x00, "Wrong parameter(s) P1-P2]"},
    {0x6D, 0x00, "Instruction code not supported or invalid"},
    {0x6E, 0x00, "Class not supported"},
    {0x6F, 0x00, "No precise diagnosis"},
    {0x90, 0x00, "Success"},
};

TEST(StatusWordTextsTest, FixedTableRows) {
  // Counting the rows catches a row dropped from the list, which the loop alone would not notice.
  EXPECT_EQ(std::size(kTable), 47u);
  for (const StatusRow& row : kTable) {
    // The bytes are widened to int so the failure message prints them as hex numbers rather than
    // as raw characters.
    EXPECT_EQ(decodeError(row.sw1, row.sw2), row.text) << std::hex << int(row.sw1) << " " << int(row.sw2);
  }
}

TEST(StatusWordTextsTest, ComputedAndFallbackTexts) {
  // Worked through: 0x61 0x0A gives "(10 bytes still available)" and 0x6C 0xE7 gives "(exact
  // length :231)", since SW2 is written in decimal. 0x64 0x01 still gets the 0x64 text. Pairs
  // whose SW1 has table rows but not this SW2, such as 0x6A 0x89, reach the fallback, as do 0x9F
  // and 0x00.
  const StatusRow cases[] = {
      {0x61, 0xFF, "SW2 indicates the number of response bytes still available - (255 bytes still available)"},
      {0x61, 0x00, "SW2 indicates the number of response bytes still available - (0 bytes still available)"},
      {0x61, 0x0A, "SW2 indicates the number of response bytes still available - (10 bytes still available)"},
      {0x64, 0x00, "State of non-volatile memory unchanged (SW2=00, other values are RFU)"},
      {0x64, 0x01, "State of non-volatile memory unchanged (SW2=00, other values are RFU)"},
      {0x6C, 0x00, "Wrong length Le: SW2 indicates the exact length - (exact length :0)"},
      {0x6C, 0xE7, "Wrong length Le: SW2 indicates the exact length - (exact length :231)"},
      {0x63, 0x00, "Unknown error - sw1: 0x63, sw2 - 0x00 "},
      {0x63, 0xC0, "Unknown error - sw1: 0x63, sw2 - 0xC0 "},
      {0x63, 0xCF, "Unknown error - sw1: 0x63, sw2 - 0xCF "},
      {0x67, 0x01, "Unknown error - sw1: 0x67, sw2 - 0x01 "},
      {0x6E, 0x01, "Unknown error - sw1: 0x6E, sw2 - 0x01 "},
      {0x6A, 0x89, "Unknown error - sw1: 0x6A, sw2 - 0x89 "},
      {0x9F, 0x00, "Unknown error - sw1: 0x9F, sw2 - 0x00 "},
      {0x00, 0x00, "Unknown error - sw1: 0x00, sw2 - 0x00 "},
  };
  for (const StatusRow& row : cases) {
    EXPECT_EQ(decodeError(row.sw1, row.sw2), row.text) << std::hex << int(row.sw1) << " " << int(row.sw2);
  }
}

TEST(StatusWordTextsTest, EveryStatusWordHasAText) {
  for (int sw1 = 0; sw1 < 256; ++sw1) {
    for (int sw2 = 0; sw2 < 256; ++sw2) {
      // ASSERT stops at the first empty text instead of reporting thousands of failures.
      ASSERT_FALSE(decodeError(static_cast<uint8_t>(sw1), static_cast<uint8_t>(sw2)).empty());
    }
  }
}

TEST(StatusWordTextsTest, RetryPrefixesHold) {
  // rfind from position 0 only looks at the start, so a result of 0 means the text begins with the
  // prefix.
  EXPECT_EQ(decodeError(0x67, 0x00).rfind("Wrong length", 0), 0u);
  for (int sw2 = 0; sw2 < 256; ++sw2) {
    // Unlike 0x67, which is a single table row, 0x6C builds its text for every SW2, so all 256
    // values are checked.
    EXPECT_EQ(decodeError(0x6C, static_cast<uint8_t>(sw2)).rfind("Wrong length", 0), 0u);
  }
  EXPECT_EQ(decodeError(0x62, 0x82).rfind("End of file", 0), 0u);
}

}  // namespace
}  // namespace Quellora
