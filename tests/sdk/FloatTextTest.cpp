/*
 * Tests FloatText::describe, which renders floats and doubles as the shortest text that reads back
 * to the same value. Whole numbers keep a ".0", and very large or very small magnitudes switch to
 * exponent form.
 */
#include <gtest/gtest.h>

#include <limits>

#include "sdk/FloatText.h"

namespace Quellora {
namespace {

TEST(FloatText, ShortestRoundTripWithOneDecimalPlace) {
  EXPECT_EQ(FloatText::describe(3.2f), "3.2");
  EXPECT_EQ(FloatText::describe(8.0f), "8.0");
  EXPECT_EQ(FloatText::describe(0.08f * 100.0f), "8.0");
  EXPECT_EQ(FloatText::describe(0.1f), "0.1");
  EXPECT_EQ(FloatText::describe(2.5f), "2.5");
  EXPECT_EQ(FloatText::describe(0.0f), "0.0");
  EXPECT_EQ(FloatText::describe(-1.0f), "-1.0");
  EXPECT_EQ(FloatText::describe(1920.0), "1920.0");
  // Infinity and NaN print in lower case with no decimal part.
  EXPECT_EQ(FloatText::describe(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(FloatText::describe(std::numeric_limits<float>::quiet_NaN()), "nan");
}

}  // namespace
}  // namespace Quellora

namespace Quellora {
namespace {

// Doubles switch to exponent form below 0.0001 and above 2^54: 18014398509481984 stays fixed while
// 2e16 does not. Exponents carry a sign and at least two digits. Floats switch earlier: 1e8f is
// exponent form, but 2^24 stays fixed.
TEST(FloatText, SwiftDescriptionOfDoubles) {
  const std::pair<double, const char*> cases[] = {
      {48.0, "48.0"},           {16.0, "16.0"},          {0.1, "0.1"},
      {1.2, "1.2"},             {-0.0, "-0.0"},          {100000.0, "100000.0"},
      {0.001, "0.001"},         {0.0001, "0.0001"},      {0.00001, "1e-05"}, {0.00012, "0.00012"},
      {1.5e-7, "1.5e-07"},      {1e16, "10000000000000000.0"},
      {18014398509481984.0, "18014398509481984.0"},      {2e16, "2e+16"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {275.09999999999997, "275.09999999999997"},        {-3.25, "-3.25"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FloatText::describe(value), text) << text;
  EXPECT_EQ(FloatText::describe(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(FloatText::describe(1e8f), "1e+08");
  EXPECT_EQ(FloatText::describe(16777216.0f), "16777216.0");
}

}  // namespace
}  // namespace Quellora
