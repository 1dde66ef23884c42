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
  EXPECT_EQ(FloatText::describe(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(FloatText::describe(std::numeric_limits<float>::quiet_NaN()), "nan");
}

}  // namespace
}  // namespace Quellora
