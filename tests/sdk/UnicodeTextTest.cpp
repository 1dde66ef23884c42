/*
 * Pins down the UnicodeText helpers on UTF-8 std::string input. They count and cut text by
 * grapheme cluster and test character classes on one code point or on a text's first code point.
 * They also map case fully in the root locale, trim by predicate or white space, normalize
 * canonically and search with regular expressions. Ill-formed bytes are read as U+FFFD each, an
 * invalid pattern matches nothing and prints its ICU error name through the console sink, and very
 * long inputs must still return.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Console.h"
#include "sdk/UnicodeText.h"

namespace Quellora {
namespace {

namespace T = UnicodeText;

TEST(UnicodeText, CharacterCountIsGraphemeClusters) {
  // The third case is a lone CR followed by a CR LF pair, so it counts 2.
  const std::pair<std::string, size_t> cases[] = {
      {"", 0},
      {"ABC", 3},
      {"A\r\nB", 3},                      // CR LF is one character
      {"\r\r\n", 2},
      {"e\xCC\x81", 1},                   // e + combining acute
      {"\xF0\x9F\x87\xA8\xF0\x9F\x87\xA6", 1},  // regional indicators C A: one flag
      {"Qu\xC3\xA9" "bec", 6},
      {std::string("A\0B", 3), 3},        // NUL is a character
      {"\xFF\xFE", 2},                    // ill-formed bytes read as U+FFFD each
  };
  for (const auto& [text, count] : cases) EXPECT_EQ(T::characterCount(text), count) << text;
}

TEST(UnicodeText, PrefixCutsWholeCharacters) {
  EXPECT_EQ(T::prefix("ABCDEF", 3), "ABC");
  EXPECT_EQ(T::prefix("AB", 50), "AB");
  // Asking for 2 characters takes "A" and the whole CR LF pair, three bytes in all.
  EXPECT_EQ(T::prefix("A\r\nB", 2), "A\r\n");
  // A count of 1 keeps the combining mark with its base letter.
  EXPECT_EQ(T::prefix("e\xCC\x81x", 1), "e\xCC\x81");
  EXPECT_EQ(T::prefix("", 5), "");
  EXPECT_EQ(T::prefix("ABC", 0), "");
}

TEST(UnicodeText, LastCharacterIsWhole) {
  EXPECT_EQ(T::lastCharacter("P<"), "<");
  EXPECT_EQ(T::lastCharacter("\xC3\x89"), "\xC3\x89");
  // The last character is the whole cluster, base letter plus mark, not the trailing mark alone.
  EXPECT_EQ(T::lastCharacter("xe\xCC\x81"), "e\xCC\x81");
  EXPECT_EQ(T::lastCharacter("A\r\n"), "\r\n");
  EXPECT_EQ(T::lastCharacter(""), "");
}

TEST(UnicodeText, CharacterProperties) {
  EXPECT_TRUE(T::isLetter(U'a'));
  EXPECT_TRUE(T::isLetter(U'\u00E9'));
  EXPECT_TRUE(T::isLetter(U'\u05D0'));  // Hebrew alef
  EXPECT_FALSE(T::isLetter(U'1'));
  EXPECT_FALSE(T::isLetter(U'<'));
  EXPECT_TRUE(T::isNumber(U'7'));
  EXPECT_TRUE(T::isNumber(U'\u0663'));  // Arabic-Indic three
  EXPECT_TRUE(T::isNumber(U'\u00BD'));  // one half
  EXPECT_FALSE(T::isNumber(U'A'));
  EXPECT_TRUE(T::isUppercase(U'A'));
  EXPECT_TRUE(T::isUppercase(U'\u00C9'));
  EXPECT_FALSE(T::isUppercase(U'a'));
  EXPECT_FALSE(T::isUppercase(U'1'));
  // A combining mark counts as alphanumeric, so the test is wider than letters and digits.
  EXPECT_TRUE(T::isAlphanumeric(U'\u0301'));  // a mark
  EXPECT_FALSE(T::isAlphanumeric(U' '));
  EXPECT_FALSE(T::isAlphanumeric(U'-'));
  // On characters: the first code point decides; the empty text is nothing.
  EXPECT_TRUE(T::isLetter("e\xCC\x81"));
  EXPECT_TRUE(T::isUppercase("\xC3\x89"));
  EXPECT_TRUE(T::isNumber("9"));
  EXPECT_FALSE(T::isLetter(""));
  EXPECT_FALSE(T::isNumber(""));
  EXPECT_FALSE(T::isUppercase(""));
}

TEST(UnicodeText, FullCaseMapping) {
  // Full mapping turns ß into "SS", so the result can be longer than the input.
  EXPECT_EQ(T::uppercased("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(T::uppercased("qu\xC3\xA9" "bec permis"), "QU\xC3\x89" "BEC PERMIS");
  EXPECT_EQ(T::lowercased("ISTANBUL"), "istanbul");  // root locale, not Turkish
  EXPECT_EQ(T::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(T::uppercased(""), "");
}

TEST(UnicodeText, TrimmingByPredicate) {
  // Trimming strips from both ends while the predicate holds; the inner hyphen stays because a
  // letter precedes it.
  const auto notAlphanumeric = [](char32_t c) { return !T::isAlphanumeric(c); };
  EXPECT_EQ(T::trimming("  #Blue-Sky!  ", notAlphanumeric), "Blue-Sky");
  // A no-break space at the front and an em dash at the end are stripped, and the accented letters
  // stay.
  EXPECT_EQ(T::trimming("\xC2\xA0\xC3\xA9t\xC3\xA9\xE2\x80\x94", notAlphanumeric), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(T::trimming("--", notAlphanumeric), "");
  EXPECT_EQ(T::trimming("", notAlphanumeric), "");
  // A predicate that is never true leaves the text as it is.
  EXPECT_EQ(T::trimming("abc", [](char32_t) { return false; }), "abc");
}

TEST(UnicodeText, TrimmingWhitespaceAndNewlines) {
  EXPECT_EQ(T::trimmingWhitespaceAndNewlines(" \t\r\n a b \n"), "a b");
  // No-break space, ideographic space and line separator are white space; a zero-width joiner is not.
  EXPECT_EQ(T::trimmingWhitespaceAndNewlines("\xC2\xA0x\xE3\x80\x80\xE2\x80\xA8"), "x");
  EXPECT_EQ(T::trimmingWhitespaceAndNewlines("\xE2\x80\x8Dx"), "\xE2\x80\x8Dx");
  // Text made only of spaces trims to the empty string.
  EXPECT_EQ(T::trimmingWhitespaceAndNewlines("   "), "");
}

TEST(UnicodeText, CanonicalEquality) {
  EXPECT_TRUE(T::canonicallyEqual("\xC3\xA9", "e\xCC\x81"));
  EXPECT_TRUE(T::canonicallyEqual("abc", "abc"));
  EXPECT_FALSE(T::canonicallyEqual("abc", "ABC"));
  EXPECT_FALSE(T::canonicallyEqual("\xEF\xAC\x81", "fi"));  // compatibility only
  // A decomposed e plus acute composes into the single precomposed code point.
  EXPECT_EQ(T::nfcNormalized("cafe\xCC\x81"), "caf\xC3\xA9");
  EXPECT_EQ(T::nfcNormalized("caf\xC3\xA9"), "caf\xC3\xA9");
  // NFC leaves the ligature alone, because only compatibility decomposition would split it.
  EXPECT_EQ(T::nfcNormalized("\xEF\xAC\x81"), "\xEF\xAC\x81");
}

TEST(UnicodeText, RegexSearchIsUnanchoredAndCaseSensitive) {
  struct Case {
    const char* text;
    const char* pattern;
    bool found;
  };
  const Case cases[] = {
      {"xxDAQyy", "D[A-Z]{2}", true},
      {"xxdaqyy", "D[A-Z]{2}", false},
      {"K1A 0B1", "[A-Z]\\d[A-Z]\\s?\\d[A-Z]\\d", true},
      {"K1A0B1", "[A-Z]\\d[A-Z]\\s?\\d[A-Z]\\d", true},
      {"k1a 0b1", "[A-Z]\\d[A-Z]\\s?\\d[A-Z]\\d", false},
      {"PROV:   ON", "PROV:\\s*ON", true},
      {"\xD9\xA3\xD9\xA3", "\\d{2}", true},  // \d is any decimal digit
      {"abc", "(", false},                  // an invalid pattern matches nothing
      {"", "x*", true},
  };
  for (const auto& c : cases) EXPECT_EQ(T::containsMatch(c.text, c.pattern), c.found) << c.text << " / " << c.pattern;
}

TEST(UnicodeText, MatchesAreTheMatchedTextsInOrder) {
  struct Case {
    const char* text;
    const char* pattern;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"L898902C36UTO7408122F1204159ZE184226B<<<<<10", "[0-9]{6}", {"898902", "740812", "120415", "184226"}},
      {"123456789012", "[0-9]{6}", {"123456", "789012"}},  // not overlapping
      {"12345678901", "[0-9]{6}", {"123456"}},
      {"12345", "[0-9]{6}", {}},
      {"\xC3\x89" "COLE a B", "\\p{Lu}+", {"\xC3\x89" "COLE", "B"}},
      {"P<UTO", "p<", {}},  // case-sensitive
  };
  for (const auto& c : cases) EXPECT_EQ(T::matches(c.text, c.pattern), c.found) << c.text << " / " << c.pattern;
}

TEST(UnicodeText, AnInvalidPatternPrintsAndMatchesNothing) {
  std::vector<std::string> printed;
  // setConsoleSink returns the previous sink, which is put back once the invalid patterns have
  // printed.
  const auto before = platform::setConsoleSink([&printed](std::string_view line) { printed.emplace_back(line); });
  EXPECT_TRUE(T::matches("(abc", "(").empty());
  EXPECT_TRUE(T::matches("[abc", "[").empty());
  platform::setConsoleSink(before);
  // Each invalid pattern prints one line naming its ICU error code.
  EXPECT_EQ(printed, (std::vector<std::string>{"Invalid regex: U_REGEX_MISMATCHED_PAREN",
                                               "Invalid regex: U_REGEX_MISSING_CLOSE_BRACKET"}));
}

TEST(UnicodeText, LongAndHostileTextsAnswer) {
  std::string big(100'000, 'A');
  // A NUL in the middle is counted as an ordinary character, since the length comes from the
  // std::string and not from a C string.
  big[50'000] = '\0';
  EXPECT_EQ(T::characterCount(big), 100'000u);
  // A search over 100,000 characters with no match must still finish.
  EXPECT_FALSE(T::containsMatch(big, "[A-Z]\\d{4}"));
  std::string crlf;
  for (int i = 0; i < 1000; ++i) crlf += "\r\n";
  EXPECT_EQ(T::characterCount(crlf), 1000u);
  // Each byte of the overlong sequence becomes U+FFFD, so upper-casing yields two replacement
  // characters and no NUL.
  EXPECT_EQ(T::uppercased("\xC0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace Quellora
