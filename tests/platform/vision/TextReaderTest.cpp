/*
 * Table tests for two text helpers. TextReader::withCapitalsRead is checked on which small
 * letters, and which look-alike symbols, it turns into capitals, while blanks and other words are
 * kept. MrzBand::looksLikeMrz is checked on which lines count as machine-readable zone text, from
 * 30- and 44-character lines with or without fillers down to short lines, addresses and labels.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/vision/MrzBand.h"
#include "platform/vision/TextReader.h"

namespace Quellora::platform::vision {
namespace {

TEST(TextReaderTest, CapitalsReadSmallInWordsOfCapitals) {
  struct Case {
    std::string read, expected;
  };
  // The cent sign written as its two UTF-8 bytes, like a small c, must come back as a capital C.
  const Case cases[] = {
      {"Iss 01/31/2022", "ISS 01/31/2022"},
      {"L898902c3", "L898902C3"},
      {"L898902\xC2\xA2" "3", "L898902C3"},
      {"EXP 0l/31", "EXP 0l/31"},                       // "l" is no capital's shape
      {"PASSPORT Type P Code UTO", "PASSPORT Type P Code UTO"},
      {"Date of birth", "Date of birth"},               // no capital-only word
      {"so", "so"},                                     // small throughout
      {"Sox  12", "SOX  12"},                           // blanks kept
      {"", ""},
  };
  // The input is streamed on failure so the failing row is named.
  for (const auto& c : cases) EXPECT_EQ(TextReader::withCapitalsRead(c.read), c.expected) << c.read;
}

TEST(TextReaderTest, MrzLikeLines) {
  struct Case {
    std::string text;
    bool mrz;
  };
  // A line passes even when read with blanks and wrong letters among its fillers, while a line
  // without fillers passes only when it is unbroken.
  const Case cases[] = {
      {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", true},
      {"L898902C36UTO7408122F1204159ZE184226B<<<<<10", true},
      {"P<UTOERIKSSON<<ANNACMAR IAX<<<K<KKKKKKK KKK KK", true},  // blanks aside
      {"I<UTOD231458907<<<<<<<<<<<<<<<", true},                  // 30 characters
      {"L898902C36UTO7408122F1204159ZE184226B12345610", true},   // no filler, unbroken
      {"L898902C36UTO7408122F", false},                          // too short
      {"1234 MAPLE AVENUE SPRINGFIELD, NU 12345", false},        // no filler, broken
      {"1234 MAPLE AVENUE SPRINGFIELD NU 12345 UTOPIA", false},
      {"Given names ANNA MARIA Nationality UTOPIAN", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MrzBand::looksLikeMrz(c.text), c.mrz) << c.text;
}

}  // namespace
}  // namespace Quellora::platform::vision
