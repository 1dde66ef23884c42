/*
 * Table tests for formatString, a printf-like formatter over typed FormatArgument values. Each
 * case gives a format, its arguments and the expected text. Any refusal must return the format
 * unchanged together with a non-empty error. Further tests check that no argument beyond those
 * given is read, that leadingCodePoints cuts only between characters, and that output above
 * maxFormattedBytes is refused.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/foundation/StringFormatter.h"

using namespace Quellora::platform;

namespace {
struct Case {
  std::string format;
  std::vector<FormatArgument> arguments;
  std::string expected;
  // When true, formatString must report an error, and the expected text is then the format itself.
  bool mismatch = false;
};

// Gives gtest a short label for each parameter in failure output: the format in quotes.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.format << '"'; }

class Formats : public ::testing::TestWithParam<Case> {};
}  // namespace

TEST_P(Formats, GiveTheTextOrTheUnformattedFormat) {
  const Case& c = GetParam();
  const FormatResult result = formatString(c.format, c.arguments);
  EXPECT_EQ(result.text, c.expected);
  // Only the presence of an error is checked, so its wording may change without breaking this
  // table.
  EXPECT_EQ(!result.error.empty(), c.mismatch) << result.error;
}

// Widths and precisions count code points, not bytes. "héé" is five bytes but three characters, so
// "%6@" adds three spaces, and "%.3@" keeps "ünï". A width of 1000 is accepted, but 1001 is a
// mismatch. Positional "%1$@" may repeat, while index 0 or an index past the arguments fails.
// Unsupported conversions (%n, %*d, %x, %ls) and a lone or trailing % are mismatches.
INSTANTIATE_TEST_SUITE_P(
    Table, Formats,
    ::testing::Values(
        Case{"Hello %@!", {"Ana"}, "Hello Ana!"},
        Case{"%d of %ld, %lld", {1, 2L, 3LL}, "1 of 2, 3"},
        Case{"%u left", {7u}, "7 left"},
        Case{"%llu", {std::numeric_limits<uint64_t>::max()}, "18446744073709551615"},
        Case{"%.2f%%", {99.456}, "99.46%"},
        Case{"%f", {1.5}, "1.500000"},
        Case{"[%5d|%-5d|%05d|%+d]", {42, 42, 42, 42}, "[   42|42   |00042|+42]"},
        Case{"[%6@|%-6s|%.3@]", {"héé", "ab", "ünïcode"}, "[   héé|ab    |ünï]"},
        Case{"%2$@ before %1$@", {"one", "two"}, "two before one"},
        Case{"%1$@ and %1$@", {"again"}, "again and again"},
        Case{"no conversions, 100%%", {}, "no conversions, 100%"},
        Case{"extra arguments are ignored: %d", {1, 2, "x"}, "extra arguments are ignored: 1"},
        Case{"%1000d", {1}, std::string(999, ' ') + "1"},
        // Mismatches give the format unformatted.
        Case{"wrote %n bytes", {0}, "wrote %n bytes", true},
        Case{"%@ and %@", {"only one"}, "%@ and %@", true},
        Case{"%3$@", {"a", "b"}, "%3$@", true},
        Case{"%0$@", {"a"}, "%0$@", true},
        Case{"%d", {"text"}, "%d", true},
        Case{"%@", {5}, "%@", true},
        Case{"%f", {5}, "%f", true},
        Case{"%s", {1.5}, "%s", true},
        Case{"%1001d", {1}, "%1001d", true},
        Case{"%.1001f", {1.0}, "%.1001f", true},
        Case{"%99999999999999999999d", {1}, "%99999999999999999999d", true},
        Case{"%*d", {3, 4}, "%*d", true},
        Case{"%x", {255}, "%x", true},
        Case{"%ls", {"wide"}, "%ls", true},
        Case{"trailing %", {}, "trailing %", true},
        Case{"%", {"a"}, "%", true}));

TEST(StringFormatter, NeverReadsArgumentsBeyondThoseGiven) {
  // A host text with many conversions and no arguments must not read the stack.
  const FormatResult result = formatString("%s%s%s%s%s%s%s%s%s%s%@%d", {});
  EXPECT_EQ(result.text, "%s%s%s%s%s%s%s%s%s%s%@%d");
  // The error names the shortfall with the words "too few".
  EXPECT_NE(result.error.find("too few"), std::string::npos);
}

TEST(StringFormatter, LeadingCodePointsNeverSplitACharacter) {
  // ü and ï are two bytes each in UTF-8, so three code points of "ünïcode" take five bytes.
  EXPECT_EQ(leadingCodePoints("ünïcode", 3), "ünï");
  EXPECT_EQ(leadingCodePoints("ab", 5), "ab");
  EXPECT_EQ(leadingCodePoints("€x", 0), "");
  // "€" is three bytes, and a count of 1 keeps all three.
  EXPECT_EQ(leadingCodePoints("€x", 1), "€");
}

TEST(StringFormatter, AFormattedTextAbove64KiBIsAMismatch) {
  // Widths are small, but a host text repeating them may not multiply its size without end.
  std::string widths;
  std::vector<FormatArgument> ones;
  // 65 conversions of width 1000 give 65,000 bytes. 536 literal bytes then bring the total to
  // 65,536, which the first case expects to equal maxFormattedBytes and accepts. One byte more is
  // refused.
  for (int i = 0; i < 65; ++i) {
    widths += "%1000d";
    ones.emplace_back(1);
  }
  struct Case {
    std::string format;
    std::vector<FormatArgument> arguments;
    bool mismatch;
  };
  const Case cases[] = {
      {widths + std::string(536, 'x'), ones, false},  // 65,536 bytes exactly
      {widths + std::string(537, 'x'), ones, true},
      {widths + widths, [&] {
         auto twice = ones;
         twice.insert(twice.end(), ones.begin(), ones.end());
         return twice;
       }(),
       true},
      {"%@", {std::string(maxFormattedBytes + 1, 'a')}, true},
      {"%@%@", {std::string(maxFormattedBytes, 'a'), "b"}, true},
  };
  for (const auto& c : cases) {
    const FormatResult result = formatString(c.format, c.arguments);
    EXPECT_EQ(!result.error.empty(), c.mismatch) << c.format.size();
    if (c.mismatch) {
      EXPECT_EQ(result.text, c.format);
    } else {
      EXPECT_EQ(result.text.size(), maxFormattedBytes);
    }
  }
}
