/*
 * Checks that trimmed strips only the listed characters, from both ends. "\r\n" survives when only
 * space and tab are listed, and empty or fully trimmed text gives "".
 */
#include <gtest/gtest.h>

#include "platform/foundation/TrimmedText.h"

namespace Quellora::platform {
namespace {

TEST(TrimmedText, TakesOnlyTheGivenCharactersFromBothEnds) {
  struct Case {
    std::string_view text, characters, expected;
  };
  const Case cases[] = {
      {"  a b \t", " \t", "a b"},
      {"", " ", ""},
      {" \t ", " \t", ""},
      {"\r\nvalue\r\n", " \t", "\r\nvalue\r\n"},
      {"\fx\v", " \f\v", "x"},
      {"x", " ", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(trimmed(c.text, c.characters), c.expected) << c.text;
}

}  // namespace
}  // namespace Quellora::platform
