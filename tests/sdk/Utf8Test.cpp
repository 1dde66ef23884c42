/*
 * Checks that platform::validUtf8Prefix returns the byte length of the longest well-formed UTF-8
 * prefix. Utf8::isValid must be true exactly when that prefix covers the whole text.
 * platform::appendUtf8 and Utf8::text are checked on code points of each encoded length.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Utf8Coding.h"
#include "sdk/Utf8.h"

namespace Quellora {
namespace {

TEST(Utf8, WellFormedPrefixAndValidityAgreeOnEveryFault) {
  struct Case {
    std::string text;
    size_t prefix;
  };
  const Case cases[] = {
      {"", 0},
      {"plain", 5},
      {"\xC3\xA9t\xC3\xA9", 5},          // é t é
      {"\xE2\x82\xAC", 3},               // €
      {"\xF0\x9F\x98\x80", 4},           // U+1F600
      {"\xF4\x8F\xBF\xBF", 4},           // U+10FFFF
      {"ab\xC3", 2},                     // truncated
      {"ab\xE2\x82", 2},                 // truncated
      {"a\xC0\x80", 1},                  // overlong NUL
      {"a\xE0\x80\xAF", 1},              // overlong
      {"a\xF0\x80\x80\xAF", 1},          // overlong
      {"a\xED\xA0\x80", 1},              // surrogate
      {"a\xF4\x90\x80\x80", 1},          // above U+10FFFF
      {"a\xC3(", 1},                     // bad continuation
      {"a\x80", 1},                      // stray continuation
      {"a\xF8\x88\x80\x80\x80", 1},      // five-byte lead
  };
  // Each faulty case puts one good byte before the fault, so a prefix of 1 shows the scan stops at
  // the start of the bad sequence and keeps what came before.
  for (const Case& c : cases) {
    EXPECT_EQ(platform::validUtf8Prefix(c.text), c.prefix) << c.text;
    EXPECT_EQ(Utf8::isValid(c.text), c.prefix == c.text.size()) << c.text;
  }
}

TEST(Utf8, EncodesEachLengthAndRoundTrips) {
  std::string out;
  for (uint32_t cp : {0x41u, 0xE9u, 0x20ACu, 0x1F600u, 0x10FFFFu}) platform::appendUtf8(out, cp);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
  EXPECT_TRUE(Utf8::isValid(out));
  EXPECT_EQ(Utf8::text(Bytes(out.begin(), out.end())), out);
  // A lead byte with no continuation yields no text, rather than a partial string.
  EXPECT_FALSE(Utf8::text(Bytes{0x61, 0xC3}));
}

}  // namespace
}  // namespace Quellora
