/*
 * Tests for MRZLineOrder: the scores that judge a line as a name line or a document line, and the
 * choice of which of two lines is which. They also cover parsing that tries the determined order
 * first and then the other, while the passport log must never contain the document number.
 */
#include <gtest/gtest.h>

#include "MRZSamples.h"
#include "PassportLog.h"
#include "documents/MRZLineOrder.h"

namespace Quellora {
namespace {

using namespace mrzsamples;

TEST(MRZLineOrderTest, LineKindScores) {
  const std::string usName = "P<USAJOHNSON<<ROBERT<ALAN<<<<<<<<<<<<<<<<<<<";
  EXPECT_EQ(MRZLineOrder::scoreAsNameLine(usName), 200);
  EXPECT_EQ(MRZLineOrder::scoreAsDocumentLine(usName), -100);
  EXPECT_EQ(MRZLineOrder::scoreAsDocumentLine("P<USAFRANK<<MILLER<<<<<<<<<<<<<<<<<<<<<<<<<"), -70);
  EXPECT_EQ(MRZLineOrder::scoreAsNameLine(""), 0);
  EXPECT_EQ(MRZLineOrder::scoreAsDocumentLine(""), 20);
  EXPECT_EQ(MRZLineOrder::scoreAsNameLine("1ABC"), -50);
  // Nine leading characters of numbers and fillers, more than five numbers.
  EXPECT_EQ(MRZLineOrder::scoreAsDocumentLine("123456<<<"), 100 + 50 + 20);
  // Five numbers are not more than five, so only the 20 that an empty line also scores is left.
  EXPECT_EQ(MRZLineOrder::scoreAsDocumentLine("12345<<<<"), 20);
  // Sixteen digits earn a further 40 on top of the nine-character bonuses.
  EXPECT_EQ(MRZLineOrder::scoreAsDocumentLine("1234567890123456"), 100 + 50 + 20 + 40);
  // Six decimal digits of another script count too (Arabic-Indic).
  EXPECT_EQ(MRZLineOrder::scoreAsDocumentLine("\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6"), 100 + 50 + 20);
}

TEST(MRZLineOrderTest, OrderRules) {
  struct Case {
    std::string first, second;
    bool swapped;
  };
  const Case cases[] = {
      {kSpecimenLine1, kSpecimenLine2, false},
      {kSpecimenLine2, kSpecimenLine1, true},
      {"", "", false},
      {"123456789", "", true},
  };
  testing::PassportLog log;
  for (const Case& c : cases) {
    const auto lines = MRZLineOrder::determineLineOrder(c.first, c.second);
    EXPECT_EQ(lines.nameLine, c.swapped ? c.second : c.first) << c.first;
    EXPECT_EQ(lines.documentLine, c.swapped ? c.first : c.second) << c.first;
  }
}

TEST(MRZLineOrderTest, ParseWithLineOrderFallsBackAndNeverLogsTheLines) {
  testing::PassportLog log;
  const PassportMRZData swapped = MRZLineOrder::parsePassportMRZWithLineOrder(kSpecimenLine2, kSpecimenLine1);
  EXPECT_TRUE(swapped.isValid());
  EXPECT_TRUE(log.contains("✓ MRZ parsing successful with determined line order"));
  EXPECT_FALSE(log.mentions("L898902C3"));

  // Both orders fail: the record of the determined order, invalid.
  const std::string broken = kSpecimenLine2.substr(0, 43) + "1";
  const PassportMRZData failed = MRZLineOrder::parsePassportMRZWithLineOrder(broken, kSpecimenLine1);
  EXPECT_FALSE(failed.isValid());
  // The failed record keeps the determined order, with the real name line as line1.
  EXPECT_EQ(failed.line1(), kSpecimenLine1);
  EXPECT_TRUE(log.contains("Both MRZ parsing attempts failed"));
  EXPECT_FALSE(log.mentions("L898902C3"));
}

}  // namespace
}  // namespace Quellora
