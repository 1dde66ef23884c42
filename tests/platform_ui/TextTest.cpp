/*
 * Tests text layout, font lookup and drawing: wrapping, line limits, shrinking with a minimum
 * scale factor, Lato faces and exact custom names, private font configurations, which font
 * modifier wins, localized strings, and alignment and emoji checked against rendered pixels. Most
 * tests build a ScreenHost around a Text and read the laid-out node's line count, frame and
 * FontUse, or compare results with measureText. The pixel checks scan a Snapshot with inkBox or
 * colouredBox, which turn pixel indices into points by dividing by the snapshot's scale. The
 * fixture's TestServices home() is the folder where tests place host fonts and localization files.
 */
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Views.h"
#include "testing/support/TestServices.h"

using namespace Quellora::platform::ui;
namespace fs = std::filesystem;

namespace {
class TextLayout : public ::testing::Test {
 protected:
  Quellora::testing::TestServices services;

  // Finds the node by its text, so each text in a test must be unique.
  NodeRef textIn(const ScreenHost& host, const std::string& text) { return host.find(byText(text)).one(); }
};

// A sentence too long for one 17-point line in the 120- and 200-point frames used below.
const std::string kLong = "The quick brown fox jumps over the lazy dog and keeps running far away";

// The edges (in points) of the dark ink of a picture; infinite when there is none.
struct InkBox {
  // The infinite starting values let the min and max in inkBox fold in every ink pixel; with no
  // ink, left stays above right.
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
};

// The dark ink of `shot` on its pixel rows that meet the band from `top` to `bottom` (in points).
InkBox inkBox(const Snapshot& shot, double top = 0, double bottom = INFINITY) {
  InkBox ink;
  // One pixel measured in points, e.g. 1/3 point at scale 3.
  const double pixel = 1 / shot.scale();
  // The band's last row, limited to the picture's height; the default infinite bottom always gives
  // the full height, and bottom 10 at scale 3 gives row 30.
  const int end = std::min<double>(shot.height(), std::ceil(bottom * shot.scale()));
  // The first row is the one that contains top, and never below row 0.
  for (int y = std::max(0, int(std::floor(top * shot.scale()))); y < end; ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const double px = x / shot.scale(), py = y / shot.scale();
      // A pixel with a red channel of 0.5 or more counts as background, so only dark pixels count
      // as ink.
      if (shot.pixel(px, py).r >= 0.5) continue;
      ink.left = std::min(ink.left, px);
      ink.top = std::min(ink.top, py);
      // Right and bottom reach one pixel past the ink pixel's origin, so a single dark pixel gives
      // a box one pixel wide.
      ink.right = std::max(ink.right, px + pixel);
      ink.bottom = std::max(ink.bottom, py + pixel);
    }
  }
  return ink;
}
}  // namespace

TEST_F(TextLayout, WrapsLimitsLinesAndShrinksToFit) {
  struct Case {
    std::string name;
    View view;
    std::string text;
    int lines;
    bool shrunk;
    bool ellipsized;
  };
  // 400 wide letters, more than one line can hold even at one percent of 17 points within 50
  // points.
  const std::string huge(400, 'W');
  const Case cases[] = {
      {"unwrapped without a width", Text::verbatim("One line").fixedSize(), "One line", 1, false, false},
      {"wraps at the width", Text::verbatim(kLong).frame({.width = 120}), kLong, 0, false, false},
      {"line limit caps and ellipsizes", Text::verbatim(kLong).lineLimit(2).frame({.width = 120}), kLong, 2, false, true},
      {"a finite height caps the lines", Text::verbatim(kLong).frame({.width = 120, .height = 30}), kLong, 1, false, true},
      {"explicit breaks", Text::verbatim("a\nb\r\nc\rd").fixedSize(), "a\nb\r\nc\rd", 4, false, false},
      {"line limit counts lines across breaks", Text::verbatim("a\nb\nc").lineLimit(2).fixedSize(), "a\nb\nc", 2,
       false, true},
      {"shrinks to one line", Text::verbatim(kLong).lineLimit(1).minimumScaleFactor(0.01).frame({.width = 200}), kLong, 1,
       true, false},
      {"ellipsized when even the smallest size overflows",
       Text::verbatim(huge).lineLimit(1).minimumScaleFactor(0.01).frame({.width = 50}), huge, 1, true, true},
  };
  for (const Case& c : cases) {
    ScreenHost host(c.view);
    SCOPED_TRACE(c.name + "\n" + host.dump());
    const NodeRef text = textIn(host, c.text);
    // Zero lines stands for wrapping to more than two lines within the 120-point width.
    if (c.lines > 0) {
      EXPECT_EQ(text.lineCount(), c.lines);
    } else {
      EXPECT_GT(text.lineCount(), 2);
      EXPECT_LE(text.frame().size.width, 120);
    }
    const FontUse font = *text.font();
    // Every case uses the default body size of 17 points.
    EXPECT_EQ(font.requestedSize, 17);
    if (c.shrunk) {
      EXPECT_LT(font.usedSize, 17);
      // The used size may shrink as far as 17 × 0.01 = 0.17, with a small tolerance for rounding.
      EXPECT_GE(font.usedSize, 17 * 0.01 - 1e-9);
    } else {
      EXPECT_EQ(font.usedSize, 17);
    }
    EXPECT_EQ(text.isEllipsized(), c.ellipsized);
  }
}

TEST_F(TextLayout, ShrinkingFindsTheLargestSizeThatFits) {
  ScreenHost host(Text::verbatim(kLong).lineLimit(1).minimumScaleFactor(0.01).frame({.width = 200}));
  const FontUse font = *textIn(host, kLong).font();
  // One point more would not fit on the line; the bisection lands within 17/4096 of the edge.
  TextRequest bigger;
  bigger.text = kLong;
  // 0.05 points above the size used already overflows the 200-point line.
  bigger.font = Font::system(font.usedSize + 0.05);
  EXPECT_GT(measureText(bigger).size.width, 200);
  bigger.font = Font::system(font.usedSize);
  // The size used fits, within a hundredth of a point.
  EXPECT_LE(measureText(bigger).size.width, 200.01);
}

TEST_F(TextLayout, ShrinkingAlsoFitsTheOfferedHeight) {
  struct Case {
    std::string name;
    std::string text;
    Font font;
    double scale;
    Proposal frame;
    bool shrinks;
  };
  // Each frame is a width and height; the last case, with scale 1, may not shrink and so overflows
  // its 14-point height.
  const Case cases[] = {
      {"a 500-point line in a short frame", "Version: 2.1.0.45 D", Font::system(500), 0.01, {300, 20}, true},
      {"a single body line taller than its frame", "Short", Font::system(17), 0.5, {300, 14}, true},
      {"wrapped lines shrink until all of them fit", kLong, Font::system(17), 0.01, {120, 60}, true},
      {"without a scale factor a line keeps its size", "Short", Font::system(17), 1, {300, 14}, false},
  };
  for (const Case& c : cases) {
    // The Proposal's width and height become a fixed frame around the text, marked "box" for the
    // ink check.
    ScreenHost host(
        Text::verbatim(c.text).font(c.font).minimumScaleFactor(c.scale).frame({.width = *c.frame.width, .height = *c.frame.height}).testId("box"));
    SCOPED_TRACE(c.name + "\n" + host.dump());
    const NodeRef text = textIn(host, c.text);
    const FontUse font = *text.font();
    EXPECT_FALSE(text.isEllipsized());
    if (!c.shrinks) {
      EXPECT_EQ(font.usedSize, font.requestedSize);
      EXPECT_GT(text.frame().size.height, *c.frame.height);
      continue;
    }
    EXPECT_LT(font.usedSize, font.requestedSize);
    EXPECT_LE(text.frame().size.height, *c.frame.height + 0.01);
    const Rect box = host.find(byId("box")).one().frame();
    // The rendered ink must lie within the box vertically, showing the shrunk text is drawn inside
    // its frame and not just measured to fit.
    const InkBox ink = inkBox(host.render());
    EXPECT_GE(ink.top, box.origin.y);
    EXPECT_LE(ink.bottom, box.origin.y + box.size.height);
    // The largest size that fits: a little larger would not.
    TextRequest bigger;
    bigger.text = c.text;
    // Half a point larger at the same wrap width would be taller than the frame, so the size
    // chosen is near the largest that fits.
    bigger.font = Font::system(font.usedSize + 0.5);
    bigger.width = c.frame.width;
    EXPECT_GT(measureText(bigger).size.height, *c.frame.height);
  }
}

TEST_F(TextLayout, SystemFontIsLatoInNineWeightsAndCustomNamesMatchExactly) {
  struct Case {
    Font font;
    std::string face;
  };
  // Nine weights map to the nine Lato faces; custom names match only an exact PostScript or full
  // name, and anything else, including names with ':' or ',', falls back to Lato Regular.
  const Case cases[] = {
      {Font::system(20, FontWeight::ultraLight), "Lato Hairline"},
      {Font::system(20, FontWeight::thin), "Lato Thin"},
      {Font::system(20, FontWeight::light), "Lato Light"},
      {Font::system(20), "Lato Regular"},
      {Font::system(20, FontWeight::medium), "Lato Medium"},
      {Font::system(20, FontWeight::semibold), "Lato Semibold"},
      {Font::system(20, FontWeight::bold), "Lato Bold"},
      {Font::system(20, FontWeight::heavy), "Lato Heavy"},
      {Font::system(20, FontWeight::black), "Lato Black"},
      {Font::textStyle(TextStyle::headline), "Lato Semibold"},
      {Font::system(20).weight(FontWeight::bold), "Lato Bold"},
      {Font::custom("Lato-Bold", 20), "Lato Bold"},        // PostScript name
      {Font::custom("Lato Black", 20), "Lato Black"},      // full name
      {Font::custom("lato-bold", 20), "Lato Regular"},     // not exact
      {Font::custom("Lato", 20), "Lato Regular"},          // a family is not a face
      {Font::custom("Lato-Bold:file=/etc/passwd", 20), "Lato Regular"},
      {Font::custom("Lato-Bold,Lato Black", 20), "Lato Regular"},
      {Font::custom("DejaVu Sans", 20), "Lato Regular"},   // machine fonts are never seen
      {Font::custom("Nowhere-Regular", 20), "Lato Regular"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FontLibrary::current().resolve(c.font).fullName, c.face) << c.font.name;
  }
  // The Text reports the face it measured with.
  ScreenHost host(Text::verbatim("Hi").font(Font::custom("Lato-Heavy", 30)));
  // The node reports the face and size it was measured with.
  EXPECT_EQ(textIn(host, "Hi").font()->face, "Lato Heavy");
  EXPECT_EQ(textIn(host, "Hi").font()->requestedSize, 30);
}

TEST_F(TextLayout, HostBundleFontsAreFoundByName) {
  const fs::path fonts = services.home() / "Fonts";
  fs::create_directories(fonts);
  // The file is copied under another name, so the lookup below finds it by the font's own name,
  // not by the file name.
  fs::copy_file(fs::path(defaults::latoFontFolder) / "Lato-BoldItalic.ttf", fonts / "Brand.ttf");
  EXPECT_EQ(FontLibrary::current().resolve(Font::custom("Lato-BoldItalic", 12)).fullName, "Lato Bold Italic");
  // Another host folder does not see them.
  EXPECT_EQ(FontLibrary::forHostFonts(services.home() / "Other").resolve(Font::custom("Lato-BoldItalic", 12)).fullName,
            "Lato Regular");
}

TEST_F(TextLayout, PrivateFontConfigHoldsOnlyTheGivenFiles) {
  // A configuration built from the one Lato Regular file.
  FcConfig* config = makePrivateFontConfig({fs::path(defaults::latoFontFolder) / "Lato-Regular.ttf"});
  FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
  ASSERT_NE(fonts, nullptr);
  // The application set holds exactly that one font.
  EXPECT_EQ(fonts->nfont, 1);
  // No system fonts are loaded into the private configuration.
  EXPECT_EQ(FcConfigGetFonts(config, FcSetSystem), nullptr);
  // The test destroys the configuration it made.
  FcConfigDestroy(config);
}

TEST_F(TextLayout, FontModifiersTextLastCallWinsEnvironmentInnermostWins) {
  ScreenHost host(VStack({Text::verbatim("a").font(Font::custom("Lato-Bold", 12)).font(Font::system(50)),
                          Text::verbatim("b").font(Font::system(13)),
                          Text::verbatim("c")})
                      .font(Font::system(22))
                      .font(Font::system(40)));
  // On a Text the last font call wins, so 50 points in the system face replaces the earlier
  // Lato-Bold.
  EXPECT_EQ(textIn(host, "a").font()->requestedSize, 50);
  EXPECT_EQ(textIn(host, "a").font()->face, "Lato Regular");
  EXPECT_EQ(textIn(host, "b").font()->requestedSize, 13);
  // "c" has no font of its own and takes 22, the font set nearest to it on the VStack, not the
  // outer 40.
  EXPECT_EQ(textIn(host, "c").font()->requestedSize, 22);
}

TEST_F(TextLayout, LocalizedTextUsesTheEnvironmentLocaleAndTheTypedFormatter) {
  const fs::path root = services.home();
  fs::create_directories(root / "de.lproj");
  // The German table also has "bad", whose format is %n.
  std::ofstream(root / "de.lproj" / "Localizable.strings") << "\"greeting\" = \"Hallo %@, %d neue\";\n\"bad\" = \"%n\";";
  std::ofstream(root / "Localizable.strings") << "\"greeting\" = \"Hello %@, %d new\";";
  // The same key is shown in the default locale, in German, in German with its argument types
  // swapped, with the "bad" format, and with a key that no table has.
  ScreenHost host(VStack({Text(LocalizedKey{"greeting", BundleKind::host, "Localizable", {"Ana", 3}}),
                          Text(LocalizedKey{"greeting", BundleKind::host, "Localizable", {"Ana", 3}}).locale("de"),
                          Text(LocalizedKey{"greeting", BundleKind::host, "Localizable", {3, "Ana"}}).locale("de"),
                          Text(LocalizedKey{"bad", BundleKind::host, "Localizable", {1}}).locale("de"),
                          Text(LocalizedKey{"missing.key", BundleKind::host})}));
  SCOPED_TRACE(host.dump());
  EXPECT_EQ(host.find(byText("Hello Ana, 3 new")).count(), 1u);
  EXPECT_EQ(host.find(byText("Hallo Ana, 3 neue")).count(), 1u);
  EXPECT_EQ(host.find(byText("Hallo %@, %d neue")).count(), 1u);  // wrong types: unformatted
  // The "%n" format is shown unformatted.
  EXPECT_EQ(host.find(byText("%n")).count(), 1u);
  // A key missing from every table is shown as the key itself.
  EXPECT_EQ(host.find(byText("missing.key")).count(), 1u);
}

TEST_F(TextLayout, CentredAndTrailingLinesAreDrawnInsideTheirNodeInAWiderFrame) {
  // The text node is as wide as its line; the frame around it is wider.
  for (TextAlignment alignment : {TextAlignment::leading, TextAlignment::center, TextAlignment::trailing}) {
    // The text node is as wide as its line, set inside a 300-point frame with the given alignment.
    View line = View(Text::verbatim("Short line").foregroundColor(Color::black()))
                    .multilineTextAlignment(alignment)
                    .frame({.width = 300});
    // A white screen with the line placed 100 points down and 40 points in, with no safe-area
    // insets.
    ScreenHost host(View(Color::white()).overlay(line.padding(EdgeInsets{100, 40, 0, 0}), Alignment::topLeading()).ignoresSafeArea(),
                    {.size = Size{393, 852}, .insets = EdgeInsets{}});
    const Rect text = host.find(byText("Short line")).one().frame();
    double first = -1, last = -1;
    // Scans the row through the middle of the text in half-point steps and records the first and
    // last dark pixel.
    for (double x = 0; x < 393; x += 0.5) {
      const ColorComponents c = host.pixel(x, text.origin.y + text.size.height / 2);
      if (c.r < 0.5) {
        if (first < 0) first = x;
        last = x;
      }
    }
    ASSERT_GE(first, 0);
    // The ink must start and end within one point of the text node's own frame.
    EXPECT_GE(first, text.origin.x - 1) << static_cast<int>(alignment);
    EXPECT_LE(last, text.origin.x + text.size.width + 1) << static_cast<int>(alignment);
  }
}

TEST_F(TextLayout, AWrappedCentredTextIsCentredInItsColumnWhateverItsPadding) {
  // A title over a padded explanation in a column as wide as the screen (the rule
  // under them spans it). Each line of the explanation is centred on the column,
  // as the title is, for paddings that leave its widest line narrower than the
  // width it wraps at.
  const std::string explanation = "Unable to read passport chip. Please try again with the following tips:";
  // Paddings for which the explanation still wraps to two lines, including a fractional one.
  for (double padding : {20.0, 24.0, 28.0, 32.0, 33.536, 36.0, 40.0, 44.0}) {
    SCOPED_TRACE(padding);
    View column = VStack({.spacing = 24},
                         {Text::verbatim("NFC Scan Failed").font(Font::system(23.28, FontWeight::bold)),
                          View(Text::verbatim(explanation).font(Font::system(15.52)))
                              .multilineTextAlignment(TextAlignment::center)
                              .padding(horizontalEdges, padding)
                              .lineSpacing(4),
                          Rectangle().frame({.height = 1})})
                      .foregroundColor(Color::black());
    ScreenHost host(View(Color::white()).overlay(column).ignoresSafeArea(), {.size = Size{393, 852}, .insets = EdgeInsets{}});
    const NodeRef text = host.find(byText(explanation)).one();
    ASSERT_EQ(text.lineCount(), 2);
    const Rect frame = text.drawnBounds();
    // The drawn bounds must be centred on the 393-point screen, at 196.5.
    EXPECT_NEAR(frame.origin.x + frame.size.width / 2, 393 / 2.0, 0.01);
    const double half = frame.size.height / 2;
    const Snapshot shot = host.render();
    // Each half of the drawn bounds is taken as one line's band, and that line's ink must be
    // centred within one point.
    for (double top : {frame.origin.y, frame.origin.y + half}) {
      const InkBox line = inkBox(shot, top, top + half);
      EXPECT_NEAR((line.left + line.right) / 2, 393 / 2.0, 1)
          << "the line at " << top << " spans " << line.left << " to " << line.right;
    }
  }
}

// The box (in points) of the screen's coloured pixels, as {left, top, right, bottom}.
Rect colouredBox(const ScreenHost& host) {
  const Snapshot shot = host.render();
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const ColorComponents c = shot.pixel(x / shot.scale(), y / shot.scale());
      // A pixel counts as coloured only when its channels differ by more than 0.3, so white, grey
      // and black are skipped while (0.9, 0.2, 0.2), with a spread of 0.7, counts.
      if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 0.3) continue;
      left = std::min(left, x / shot.scale());
      top = std::min(top, y / shot.scale());
      right = std::max(right, (x + 1) / shot.scale());
      bottom = std::max(bottom, (y + 1) / shot.scale());
    }
  }
  // Turns the edges into an origin and size; with no coloured pixel the values are infinite.
  return {{left, top}, {right - left, bottom - top}};
}

TEST_F(TextLayout, AColourEmojiIsScaledToTheTextSize) {
  for (double size : {12.0, 16.0, 40.0}) {
    SCOPED_TRACE(size);
    // A phone emoji followed by " Tips", in bold Lato at each size.
    ScreenHost host(Text::verbatim("\xF0\x9F\x93\xB1 Tips").font(Font::system(size, FontWeight::bold)),
                    {.size = Size{393, 200}});
    const NodeRef text = host.find(byKind("Text")).one();
    const Rect line = text.frame();
    // A line shorter than 1.5 times the size shows the emoji did not make the line taller.
    EXPECT_LT(line.size.height, size * 1.5) << "one line of Lato";
    const Rect emoji = colouredBox(host);
    // The colour box must be at least half the size tall, so the emoji is really drawn in colour.
    ASSERT_GT(emoji.size.height, size * 0.5) << "the phone is drawn";
    // The emoji must stay within the line's height, with half a point of slack.
    EXPECT_GE(emoji.origin.y, line.origin.y - 0.5);
    EXPECT_LE(emoji.origin.y + emoji.size.height, line.origin.y + line.size.height + 0.5);
    EXPECT_LT(emoji.size.width, size * 1.5);
  }
}

TEST_F(TextLayout, EmojiFallBackToTheColourFaceAndOnlyUncoveredCharactersAreUnknown) {
  struct Case {
    const char* text;
    int unknown;
  };
  for (const Case& c : {Case{"\xF0\x9F\x93\xB1 Tips for Successful Scan", 0}, Case{"\xE2\x9C\x85 Done \xE2\x9D\x8C", 0},
                        Case{"Plain Lato text 0123", 0}, Case{"\xEE\x80\x80", 1}}) {  // U+E000: private use, no face
    // The counts are expected to be the same for the system font and for an unknown custom face,
    // which falls back to Lato.
    EXPECT_EQ(unknownGlyphCount(c.text, Font::system(17)), c.unknown) << c.text;
    EXPECT_EQ(unknownGlyphCount(c.text, Font::custom("No Such Face", 17)), c.unknown) << c.text;
  }
  // The phone is drawn in colour, not as a gray box or a black outline.
  ScreenHost host(Text::verbatim("\xF0\x9F\x93\xB1").font(Font::system(60)).frame({.width = 100, .height = 100}));
  const Rect frame = host.find(byKind("Text")).one().frame();
  int coloured = 0;
  // Samples the frame every 2 points and counts the pixels that are coloured by the same 0.3
  // spread rule as colouredBox.
  for (double y = frame.origin.y; y < frame.origin.y + frame.size.height; y += 2) {
    for (double x = frame.origin.x; x < frame.origin.x + frame.size.width; x += 2) {
      const ColorComponents c = host.pixel(x, y);
      coloured += std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 0.3;
    }
  }
  // More than 20 coloured samples rules out a grey box or a black outline.
  EXPECT_GT(coloured, 20);
}
