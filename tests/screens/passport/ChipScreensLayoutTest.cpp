/*
 * Lays out the chip-scan retry and intro screens in a ScreenHost, mostly at 375 x 852, and checks
 * which texts and buttons appear, their frames, and that taps reach the callbacks given to each
 * view. The retry-screen test maps a retry count to the expected attempt line, retry label and
 * skip label. Each case builds its own host and counters, so taps from one case never carry into
 * the next. Another test writes a Localizable.strings file into the services home before building
 * screens. The last test builds ScanChipView without a reader and compares what two such screens
 * hold. Every test runs on ChipScanTest, which resets the shared passport record and the NFC state
 * around it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ChipScanFixture.h"
#include "platform/ui/ScreenHost.h"
#include "screens/passport/ScanChipIntroView.h"
#include "screens/passport/ScanChipRetryView.h"
#include "tests/platform_ui/GlyphProbe.h"

namespace Quellora::test {
namespace {

using namespace platform::ui;

class ChipScreensLayoutTest : public ChipScanTest {};

// The cases cover counts below, at and past the limit of 3. From 3 on, the retry button is gone
// and the skip label changes. At -1 the retry label reads 0/3 (count plus one) and, as at 0, no
// attempt line shows.
TEST_F(ChipScreensLayoutTest, TheFailureScreenShowsItsTextsAndButtonsByCount) {
  struct Case {
    int64_t count;
    std::string attemptLine;  // empty: none
    std::string retryLabel;   // empty: no retry button
    std::string skipLabel;
  };
  const std::vector<Case> cases{
      {0, "", "Try Again (1/3)", "Skip NFC Scan"},
      {1, "Attempt 1 of 3 failed", "Try Again (2/3)", "Skip NFC Scan"},
      {2, "Attempt 2 of 3 failed", "Try Again (3/3)", "Skip NFC Scan"},
      {3, "Attempt 3 of 3 failed", "", "Continue Without NFC"},
      {5, "Attempt 5 of 3 failed", "", "Continue Without NFC"},
      {-1, "", "Try Again (0/3)", "Skip NFC Scan"},
  };
  for (const Case& c : cases) {
    // The lambdas capture these counters by reference. The counters are declared before the host,
    // so they outlive it.
    int retries = 0, skips = 0, backs = 0;
    ScreenHost host{View(ScanChipRetryView(c.count, [&] { ++retries; }, [&] { ++backs; }, [&] { ++skips; })),
                    {.size = Size{375, 852}}};
    SCOPED_TRACE(c.count);
    size_t attemptLines = 0;
    const Found texts = host.find(byKind("Text"));
    // Calling rfind at position 0 tests only a prefix. This counts every text that starts with
    // "Attempt ", whatever number follows, so a stray second attempt line would be caught.
    for (const NodeRef& text : texts.all()) attemptLines += text.text().rfind("Attempt ", 0) == 0;
    EXPECT_EQ(attemptLines, c.attemptLine.empty() ? 0u : 1u);
    if (!c.attemptLine.empty()) {
      EXPECT_EQ(host.find(byText(c.attemptLine)).count(), 1u);
    }
    // Absence is checked by the button's id rather than by its label. A case with no retryLabel
    // therefore proves that no retry button is built under any text.
    EXPECT_EQ(host.find(byId("retryButton")).count(), c.retryLabel.empty() ? 0u : 1u);
    if (!c.retryLabel.empty()) {
      host.tap(host.find(byText(c.retryLabel)).one());
    }
    // Skip and back are tapped in every case, so each must be counted exactly once. Retries reach
    // 1 only where the retry button exists.
    host.tap(host.find(byText(c.skipLabel)).one());
    host.tap(host.find(byId("backButton")).one());
    EXPECT_EQ(retries, c.retryLabel.empty() ? 0 : 1);
    EXPECT_EQ(skips, 1);
    EXPECT_EQ(backs, 1);
    // On a 375 x 852 screen the icon keeps 80 x 80, and heights are 97 %.
    const Rect icon = host.find(byImage("exclamationmark.circle.fill")).one().frame();
    // Frames are in points. The icon keeps its 80 x 80 size while other heights scale.
    EXPECT_NEAR(icon.size.width, 80, 0.01);
    EXPECT_NEAR(icon.size.height, 80, 0.01);
    // 48.5 is 97 % of 50, the scaling named in the comment above.
    EXPECT_NEAR(host.find(byId("skipButton")).one().frame().size.height, 48.5, 0.01);
    // "📱 Tips for Successful Scan" draws its phone from the colour emoji face.
    EXPECT_EQ(host.find(byText("\xF0\x9F\x93\xB1 Tips for Successful Scan")).count(), 1u);
    // Comparing against an empty vector makes a failure print the offending texts, not just a
    // count.
    EXPECT_EQ(textsWithMissingGlyphs(host), std::vector<std::string>{});
  }
}

// The translation keys hold %lld for both numbers, so one entry per key serves every count. For
// count 1 the screen must show "Versuch 1 von 3 fehlgeschlagen" and "Erneut versuchen (2/3)".
TEST_F(ChipScreensLayoutTest, OneHostTranslationOfTheCountedTextsServesEveryCount) {
  std::filesystem::create_directories(services.home() / "en.lproj");
  std::ofstream(services.home() / "en.lproj" / "Localizable.strings")
      << "\"Attempt %lld of %lld failed\" = \"Versuch %lld von %lld fehlgeschlagen\";\n"
      << "\"Try Again (%lld/%lld)\" = \"Erneut versuchen (%lld/%lld)\";\n";
  for (const int64_t count : {1, 2}) {
    SCOPED_TRACE(count);
    // The callbacks are null because nothing is tapped here.
    ScreenHost host{View(ScanChipRetryView(count, nullptr, nullptr, nullptr)), {.size = Size{375, 852}}};
    const std::string shown = std::to_string(count);
    EXPECT_EQ(host.find(byText("Versuch " + shown + " von 3 fehlgeschlagen")).count(), 1u);
    EXPECT_EQ(host.find(byText("Erneut versuchen (" + std::to_string(count + 1) + "/3)")).count(), 1u);
  }
}

// Hosts the intro with safe-area insets of 47 on top and 34 at the bottom. Both the "Read chip"
// button and the back button must reach their callback once.
TEST_F(ChipScreensLayoutTest, TheIntroOffersItsTipsAndBothWaysOut) {
  int completes = 0, backs = 0;
  ScreenHost host{View(ScanChipIntroView{[&] { ++completes; }, [&] { ++backs; }}),
                  {.size = Size{375, 852}, .insets = EdgeInsets{47, 0, 34, 0}}};
  EXPECT_EQ(host.find(byText("Now read your passport's chip")).count(), 1u);
  for (const char* tip : {"tip_lay_flat", "tip_move_slow", "tip_good_lighting"}) {
    // All three tips must share one width, 168.75 points.
    EXPECT_NEAR(host.find(byId(tip)).one().frame().size.width, 168.75, 0.01) << tip;
  }
  // 63 is the 47-point top inset plus 16.
  EXPECT_NEAR(host.find(byId("backButton")).one().frame().origin.y, 63, 0.5);
  host.tap(host.find(byText("Read chip")).one());
  host.tap(host.find(byId("backButton")).one());
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(backs, 1);
}

// With a master list in the services home, each default-built screen makes its own PassportReader.
// The master-list URL and the passport must still compare equal.
TEST_F(ChipScreensLayoutTest, ScreensWithoutAReaderEachGetTheirOwnOverTheHostMasterList) {
  std::ofstream(services.home() / "masterlist.pem") << ChipSessions::specimen().masterListPem();
  ScanChipView first([] {}, [] {}, nullptr, "step 4 of 5");
  ScanChipView second;
  EXPECT_NE(first.passportReader, second.passportReader);
  // This is asserted first so the equality below cannot pass between two empty URLs.
  ASSERT_TRUE(first.masterListURL);
  EXPECT_EQ(first.masterListURL, second.masterListURL);
  EXPECT_EQ(first.passport, second.passport);
  EXPECT_EQ(first.state->progressbarText.value(), "step 4 of 5");
  // A default-built screen starts Idle, neither scanning nor exhausted.
  EXPECT_EQ(second.state->nfcStatus.value(), "Idle");
  EXPECT_FALSE(second.state->isScanning.value());
  EXPECT_FALSE(second.state->attemptsExhausted.value());
}

}  // namespace
}  // namespace Quellora::test
