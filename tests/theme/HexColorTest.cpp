/*
 * Checks the hex-colour helpers. Text and packed integers are parsed into Color, a Color is
 * formatted back to #RRGGBB, and a named colour is looked up with a fallback. Parsed colours are
 * compared as 0–255 channel bytes rounded from the 0–1 doubles, so tiny floating-point differences
 * never decide a case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "theme/HexColor.h"

namespace Quellora {
namespace {

struct Rgba {
  int r, g, b, a;
};

// lround rounds halves away from zero, so 0.5 × 255 = 127.5 becomes 128.
Rgba bytesOf(const Color& color) {
  return {static_cast<int>(std::lround(color.r * 255)), static_cast<int>(std::lround(color.g * 255)),
          static_cast<int>(std::lround(color.b * 255)), static_cast<int>(std::lround(color.a * 255))};
}

void expectRgba(const Color& color, Rgba expected, const std::string& what) {
  const Rgba got = bytesOf(color);
  EXPECT_EQ(got.r, expected.r) << what;
  EXPECT_EQ(got.g, expected.g) << what;
  EXPECT_EQ(got.b, expected.b) << what;
  EXPECT_EQ(got.a, expected.a) << what;
}

// The table fixes the parse rules. Text is trimmed and a leading # is dropped. Three characters
// are each scaled by 17 (F80 → 255,136,0). Six characters are scanned as a hex integer that may
// start with 0x and stops at the first non-hex character, with the value taken right-aligned.
// Eight characters are scanned the same way, alpha first. Any other length gives one fixed
// fallback colour.
TEST(HexColor, TextRules) {
  const struct {
    std::string text;
    Rgba rgba;
  } cases[] = {
      {"#FFF", {255, 255, 255, 255}},
      {"FFF", {255, 255, 255, 255}},
      {"  #ffffff \n", {255, 255, 255, 255}},
      {"#000", {0, 0, 0, 255}},
      {"#F80", {255, 136, 0, 255}},
      {"#F58220", {245, 130, 32, 255}},
      {"F58220;", {245, 130, 32, 255}},
      {"80F58220", {245, 130, 32, 128}},     // alpha first
      {"F58220FF", {0x82, 0x20, 0xFF, 0xF5}},
      {"0x1234", {0, 0x12, 0x34, 255}},
      {"0X1234", {0, 0x12, 0x34, 255}},
      {"F5 82 20", {0, 0, 0xF5, 0}},         // eight characters; the scan stops at the blank
      {"12G456", {0, 0, 0x12, 255}},         // read right-aligned
      {"ZZZZZZ", {0, 0, 0, 255}},
      {"ZZZ", {0, 0, 0, 255}},
      {"ZZZZZZZZ", {0, 0, 0, 0}},
      {"", {1, 1, 0, 1}},
      {"#", {1, 1, 0, 1}},
      {"  ;; ", {1, 1, 0, 1}},
      {"F5822", {1, 1, 0, 1}},
      {"#F582201", {1, 1, 0, 1}},
      {"#FFFFFFFFFFFFFFFFFFFFFFFFFF", {1, 1, 0, 1}},
      // Trimming keeps letters, marks and digits of any script; counts are characters.
      {"#AB\u00E9", {0, 0xA * 17, 0xB * 17, 255}},          // é is a letter: 3 characters; the scan stops at it
      {"#ABe\u0301", {0xA * 17, 0xB * 17, 0xE * 17, 255}},  // e + combining acute: one character
      {"\U0001F600ABC\U0001F600", {0xA * 17, 0xB * 17, 0xC * 17, 255}},  // emoji trimmed
      {"AB\U0001F600", {1, 1, 0, 1}},                       // the emoji is trimmed: 2 characters
      {"\xFF\xFE", {1, 1, 0, 1}},
      {"\u0661\u0662\u0663", {0, 0, 0, 255}},               // Arabic-Indic digits: 3 characters, no hex digit
  };
  // Each failure message carries its input text, so a failing row names itself.
  for (const auto& c : cases) expectRgba(colorFromHex(c.text), c.rgba, c.text);
}

// Only the low 24 bits of a packed integer are used (0x1F58220 reads as F58220, and -1 reads as
// white). Alpha is the opacity argument taken as given, so 2.5 stays 2.5.
TEST(HexColor, PackedIntegers) {
  expectRgba(colorFromHex(0xF58220), {245, 130, 32, 255}, "F58220");
  expectRgba(colorFromHex(0x1F58220), {245, 130, 32, 255}, "bits above 24 ignored");
  expectRgba(colorFromHex(-1), {255, 255, 255, 255}, "sign ignored");
  EXPECT_EQ(colorFromHex(0xF58220, 0.25).a, 0.25);
  EXPECT_EQ(colorFromHex(0xF58220, 2.5).a, 2.5);  // opacity not clamped
  // The integer path and the text path must produce equal Color values for the same colour.
  const Color fromInteger = colorFromHex(0x22354D);
  const Color fromText = colorFromHex("#22354D");
  EXPECT_EQ(fromInteger, fromText);
}

// toHex ignores alpha and clamps each channel to 0…1 before scaling and rounding: 0.5 → 127.5 →
// 0x80, 1.7 → FF, -0.4 → 00, 0.2 → 51 = 0x33. NaN becomes 0. A system colour is resolved, and an
// unresolvable named colour gives nullopt.
TEST(HexColor, ToHex) {
  EXPECT_EQ(toHex(Color::rgb(1.0, 0.5, 0.0)), "#FF8000");
  EXPECT_EQ(toHex(Color::rgb(1.0, 0.5, 0.0, 0.1)), "#FF8000");
  EXPECT_EQ(toHex(colorFromHex("#F58220")), "#F58220");
  EXPECT_EQ(toHex(Color::rgb(1.7, -0.4, 0.2)), "#FF0033");  // extended range clamped
  EXPECT_EQ(toHex(Color::rgb(std::nan(""), 0, 0)), "#000000");
  EXPECT_EQ(toHex(Color::system("systemBackground")), "#FFFFFF");
  EXPECT_EQ(toHex(Color::named("no such colour")), std::nullopt);
}

// An unknown name returns the fallback, and so does a path-like name.
TEST(HexColor, NamedColourFallsBack) {
  const Color fallback = Color::rgb(0.1, 0.2, 0.3);
  EXPECT_EQ(colorNamed("NoSuchHostColour", fallback), fallback);
  EXPECT_EQ(colorNamed("../Colors", fallback), fallback);
}

}  // namespace
}  // namespace Quellora
