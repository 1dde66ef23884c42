/*
 * Turns an ISO 7816-4 status word into English text. decodeError first answers the SW1 values
 * whose meaning does not depend on a listed SW2. It then scans the fixed table for an exact
 * SW1/SW2 pair and finally falls back to a hex description, so every input gets a text.
 */
#include "chip/base/StatusWordTexts.h"

#include <cstdio>

namespace Quellora {

namespace {
// A row matches only when both bytes are equal, so 0x6A 0x00 does not stand in for an unlisted
// 0x6A code.
struct StatusText {
  uint8_t sw1;
  uint8_t sw2;
  const char* text;
};

// Searched from the top; the first row whose two bytes both match gives the text.
constexpr StatusText kTexts[] = {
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

std::string unknownStatus(uint8_t sw1, uint8_t sw2) {
  // The longest output is the fixed text plus two two-digit hex bytes, 38 characters and a
  // terminator, so 48 bytes never truncate. For example, 6A 90 gives "Unknown error - sw1: 0x6A,
  // sw2 - 0x90 ".
  char text[48];
  std::snprintf(text, sizeof text, "Unknown error - sw1: 0x%02X, sw2 - 0x%02X ", sw1, sw2);
  return text;
}
}  // namespace

std::string decodeError(uint8_t sw1, uint8_t sw2) {
  // These SW1 values are decided before the table whatever SW2 is; 0x61 and 0x6C print SW2 as a
  // decimal count, so 6C 20 gives "exact length :32".
  switch (sw1) {
    case 0x61:
      return "SW2 indicates the number of response bytes still available - (" + std::to_string(sw2) +
             " bytes still available)";
    case 0x64: return "State of non-volatile memory unchanged (SW2=00, other values are RFU)";
    case 0x6C: return "Wrong length Le: SW2 indicates the exact length - (exact length :" + std::to_string(sw2) + ")";
    default: break;
  }
  // Both bytes must be equal to a row's bytes for that row to match.
  for (const StatusText& row : kTexts) {
    if (row.sw1 == sw1 && row.sw2 == sw2) return row.text;
  }
  // Reached for any pair neither the switch nor the table knows.
  return unknownStatus(sw1, sw2);
}

}  // namespace Quellora
