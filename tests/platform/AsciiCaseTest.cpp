#include <gtest/gtest.h>

#include "platform/foundation/AsciiCase.h"

namespace Quellora::platform {
namespace {

TEST(AsciiCase, ChangesAsciiLettersOnlyAndComparesWithoutCase) {
  EXPECT_EQ(asciiLowercased("DESede.PNG-Z@[`{"), "desede.png-z@[`{");
  EXPECT_EQ(asciiUppercased("p<utoérik~"), "P<UTOéRIK~");  // UTF-8 bytes stay as they are
  EXPECT_EQ(asciiLowercased("\xC3\x89"), "\xC3\x89");
  EXPECT_TRUE(equalsIgnoringAsciiCase("Success", "SUCCESS"));
  EXPECT_TRUE(equalsIgnoringAsciiCase("", ""));
  EXPECT_FALSE(equalsIgnoringAsciiCase("SUCCESS ", "SUCCESS"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("[", "{"));  // not letters: no case to ignore
  EXPECT_FALSE(equalsIgnoringAsciiCase("\xC3\xA9", "\xC3\x89"));
}

}  // namespace
}  // namespace Quellora::platform
