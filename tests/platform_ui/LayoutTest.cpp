/*
 * Tests the layout pass of ScreenHost: how stacks, spacers, texts, flexible frames, padding,
 * shapes, grids, safe-area handling and offset with rotation size and place views. The fixture
 * holds TestServices, constructed before and destroyed after each test body's hosts. Sizes are
 * read back through frameOf by test id and compared with values worked out from the default screen
 * of 393 by 852, whose top and bottom insets are 59 and 34. Where a width depends on text
 * measurement, the tests measure the text alone in a second host rather than hard-coding a number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "testing/support/TestServices.h"

using namespace Quellora::platform::ui;

namespace {
// Fed to frames and padding to check how an unbounded size is handled.
constexpr double inf = std::numeric_limits<double>::infinity();
// Fed to frames and padding to check that a NaN size falls back rather than spreading into the
// layout.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The safe rect of the default screen: 393 x 852 with insets 59 / 34.
constexpr double safeTop = 59;
// 852 - 59 - 34 = 759, the height a view gets when it does not ignore the safe area.
constexpr double safeHeight = 852 - 59 - 34;

// The id must match a single node, or one() throws UIError.
Rect frameOf(const ScreenHost& host, const std::string& id) { return host.find(byId(id)).one().frame(); }

// A red colour with a fixed size; passing nullopt leaves that axis unfixed, as the grid header
// does for its width.
View box(const std::string& id, std::optional<double> w, std::optional<double> h) {
  return View(Color::red()).frame({.width = w, .height = h}).testId(id);
}

class Layout : public ::testing::Test {
 protected:
  Quellora::testing::TestServices services;
};
}  // namespace

TEST_F(Layout, SpacersShareTheLeftoverHeightAfterFixedChildren) {
  struct Case {
    double spacing;
    double spacerMin;
    double expectedSpacer;
  };
  // Fixed children total 150 of 759. Spacing 0: (759 - 150) / 2 = 304.5 per spacer. Spacing 8 adds
  // three gaps between four children: (759 - 150 - 24) / 2 = 292.5. Spacing -10 gives back 30:
  // (759 - 150 + 30) / 2 = 319.5.
  const Case cases[] = {
      {0, 8, (safeHeight - 150) / 2},
      {8, 8, (safeHeight - 150 - 3 * 8) / 2},
      {-10, 8, (safeHeight - 150 + 30) / 2},  // a negative spacing is kept
      {0, 500, 500},                          // at least the minimum, even past the screen
  };
  for (const Case& c : cases) {
    ScreenHost host(VStack({.spacing = c.spacing}, {box("top", 393, 100), Spacer(c.spacerMin).testId("s1"),
                                                    box("middle", 393, 50), Spacer(c.spacerMin).testId("s2")}));
    SCOPED_TRACE(host.dump());
    EXPECT_DOUBLE_EQ(frameOf(host, "s1").size.height, c.expectedSpacer);
    EXPECT_DOUBLE_EQ(frameOf(host, "s2").size.height, c.expectedSpacer);
    // The first spacer starts after top's 100 points plus one gap.
    EXPECT_DOUBLE_EQ(frameOf(host, "s1").origin.y, frameOf(host, "top").origin.y + 100 + c.spacing);
    EXPECT_DOUBLE_EQ(frameOf(host, "middle").origin.y,
                     frameOf(host, "s1").origin.y + c.expectedSpacer + c.spacing);
  }
}

TEST_F(Layout, AbsentChildrenTakeNoSpaceAndNoSpacing) {
  ScreenHost host(VStack({.spacing = 10}, {box("a", 10, 10), EmptyView(), If(false, box("x", 10, 10)),
                                           Optional(std::nullopt), Group({}), box("b", 10, 10)})
                      .testId("stack"));
  // Only a and b count: 10 + 10 + 10 of spacing = 30, with no gap left for any absent child.
  EXPECT_DOUBLE_EQ(frameOf(host, "stack").size.height, 30) << host.dump();
  EXPECT_DOUBLE_EQ(frameOf(host, "b").origin.y - frameOf(host, "a").origin.y, 20);
}

TEST_F(Layout, StackVisitsChildrenByFlexibilityTiesInSourceOrder) {
  // Two flexible colours and a fixed one in 300 points: the fixed one settles
  // first, the flexible ones split the rest equally.
  ScreenHost host(HStack({.spacing = 0}, {View(Color::red()).testId("a"), box("fixed", 100, 10),
                                          View(Color::blue()).testId("b")})
                      .frame({.width = 300}));
  // 300 - 100 fixed leaves 200, split into 100 each, and "fixed" sits right after a.
  EXPECT_DOUBLE_EQ(frameOf(host, "a").size.width, 100);
  EXPECT_DOUBLE_EQ(frameOf(host, "b").size.width, 100);
  EXPECT_DOUBLE_EQ(frameOf(host, "fixed").origin.x, frameOf(host, "a").origin.x + 100);

  // A child limited by a max frame takes its max; the others share what it leaves.
  ScreenHost capped(HStack({.spacing = 0}, {View(Color::red()).frame(FlexibleFrame{.maxWidth = 40}).testId("cap"),
                                            View(Color::blue()).testId("rest")})
                        .frame({.width = 300}));
  // The capped child keeps 40 and the rest gets 300 - 40 = 260.
  EXPECT_DOUBLE_EQ(frameOf(capped, "cap").size.width, 40);
  EXPECT_DOUBLE_EQ(frameOf(capped, "rest").size.width, 260);
}

TEST_F(Layout, TextsTakeTheirIdealLengthBeforeSpacers) {
  const Font font = Font::system(17);
  auto text = [&](const std::string& id, const std::string& s) { return View(Text::verbatim(s).font(font)).testId(id); };
  auto ideal = [&](const std::string& s) {
    // Measures a text's ideal width by laying it out alone with fixedSize, so nothing proposes a
    // narrower width.
    ScreenHost alone(View(Text::verbatim(s).font(font)).fixedSize().testId("t"));
    return frameOf(alone, "t").size.width;
  };
  const std::string title = "Scan your passport now", label = "Person Search Rating";
  const std::string tip = "Do NOT move until the scan completes, keep the phone flat on the passport cover";

  // A title between two spacers and two 24-point controls: one line, centred.
  ScreenHost header(HStack({box("back", 24, 24), Spacer().testId("s1"), text("title", title), Spacer().testId("s2"),
                            box("end", 24, 24)})
                        .frame({.width = 300}));
  // The title gets its full measured width rather than being squeezed by the two spacers.
  EXPECT_NEAR(frameOf(header, "title").size.width, ideal(title), 0.01) << header.dump();
  EXPECT_EQ(header.find(byId("title")).one().lineCount(), 1);
  // Both spacers get equal widths, which centres the title between the 24-point boxes.
  EXPECT_NEAR(frameOf(header, "s1").size.width, frameOf(header, "s2").size.width, 1e-9);

  // A label and a value apart: neither wraps, the spacer takes the middle.
  ScreenHost row(HStack({text("label", label), Spacer().testId("gap"), text("value", "95")}).frame({.width = 300}));
  EXPECT_NEAR(frameOf(row, "label").size.width, ideal(label), 0.01) << row.dump();
  EXPECT_EQ(row.find(byId("label")).one().lineCount(), 1);
  // The gap is what is left after both texts and 16 points for the two gaps around the spacer.
  EXPECT_NEAR(frameOf(row, "gap").size.width, 300 - ideal(label) - ideal("95") - 16, 0.01);

  // A bullet, a tip too long for the row and a spacer, in a column squeezed by
  // spacers: the tip wraps under itself at the row's width less the spacer's
  // minimum, and is never cut short.
  ScreenHost tips(VStack({Spacer(), HStack({.alignment = Alignment::top(), .spacing = 8},
                                           {text("bullet", "•"), text("tip", tip), Spacer()}),
                          Spacer()})
                      .frame({.width = 300, .height = 120}));
  // The row's width less the bullet, the two 8-point spacings and the spacer's 8-point minimum.
  const double available = 300 - frameOf(tips, "bullet").size.width - 8 - 8 - 8;
  // The reference: the same text given exactly that width and allowed its full height, so it wraps
  // without being cut.
  ScreenHost wrapped(View(Text::verbatim(tip).font(font)).frame({.width = available}).fixedSize(false, true));
  const NodeRef full = wrapped.find(byKind("Text")).one();
  ASSERT_GT(full.lineCount(), 1);
  const NodeRef shown = tips.find(byId("tip")).one();
  // Same line count, height and width as the reference, so the squeezed column never truncates the
  // tip.
  EXPECT_EQ(shown.lineCount(), full.lineCount()) << tips.dump();
  EXPECT_NEAR(shown.frame().size.height, full.frame().size.height, 0.01);
  EXPECT_NEAR(shown.frame().size.width, full.frame().size.width, 0.01);

  // Flexible views that are not spacers still share what is left equally.
  ScreenHost shared(HStack({.spacing = 0}, {View(Color::red()).testId("a"), text("t", "Hi"), View(Color::blue()).testId("b"),
                                            Spacer(0).testId("s")})
                        .frame({.width = 300}));
  // With zero spacing, the two colours split 300 less the text's ideal width, leaving the
  // zero-minimum spacer nothing.
  EXPECT_NEAR(frameOf(shared, "a").size.width, (300 - ideal("Hi")) / 2, 0.01) << shared.dump();
  EXPECT_NEAR(frameOf(shared, "s").size.width, 0, 0.01);
}

TEST_F(Layout, FlexibleFramesFillTheProposalOrGrowWithContent) {
  const std::string longText = "A line of text that is clearly wider than three hundred and twenty points";
  struct Case {
    std::string name;
    View view;
    double expectedWidth;
    // Flags a case whose width depends on text measurement; its expectedWidth is ignored and only
    // "wider than 320" is checked.
    bool widerThan320 = false;
  };
  // maxWidth inf takes the 393-point screen width; minWidth with fixedSize lifts "Hi" to 320 but
  // lets the long text grow past it; a negative or NaN fixed width becomes 0.
  const Case cases[] = {
      {"maxWidth inf fills", Text::verbatim("Hi").frame(FlexibleFrame{.maxWidth = inf}).testId("v"), 393},
      {"minWidth keeps short content at 320",
       Text::verbatim("Hi").frame(FlexibleFrame{.minWidth = 320}).fixedSize().testId("v"), 320},
      {"minWidth grows with content", Text::verbatim(longText).frame(FlexibleFrame{.minWidth = 320}).fixedSize().testId("v"),
       0, true},
      {"maxWidth caps", View(Color::red()).frame(FlexibleFrame{.maxWidth = 100}).testId("v"), 100},
      {"ideal used when nothing is proposed",
       View(Color::red()).frame(FlexibleFrame{.idealWidth = 77}).fixedSize().testId("v"), 77},
      {"fixed frame", View(Color::red()).frame({.width = 12, .height = 34}).testId("v"), 12},
      {"negative frame size is 0", View(Color::red()).frame({.width = -5, .height = 5}).testId("v"), 0},
      {"NaN frame size is 0", View(Color::red()).frame({.width = notANumber, .height = 5}).testId("v"), 0},
  };
  for (const Case& c : cases) {
    ScreenHost host(c.view);
    SCOPED_TRACE(c.name + "\n" + host.dump());
    const double width = frameOf(host, "v").size.width;
    if (c.widerThan320) {
      EXPECT_GT(width, 320);
      // The text itself is wider than 320 too, so the frame grows with its content rather than
      // cutting it.
      EXPECT_GT(host.find(byKind("Text")).one().frame().size.width, 320);
    } else {
      EXPECT_DOUBLE_EQ(width, c.expectedWidth);
    }
  }
}

TEST_F(Layout, LeavesAndAspectRatios) {
  struct Case {
    std::string name;
    View view;
    Size expected;
  };
  // Ratio 2 fitted into 100 by 100 gives 100 by 50; filled it gives 200 by 100. A fully flexible
  // child with ratio 3 in 60 by 60 gives 60 by 20. A divider is 1 thick across its stack, a
  // spinner 20 by 20 and a bar spans the width at 4 high.
  const Case cases[] = {
      {"shape takes the proposal", View(Circle().testId("v")).frame({.width = 30, .height = 40}), {30, 40}},
      {"shape takes 10 where nothing is proposed", Rectangle().testId("v").fixedSize(), {10, 10}},
      {"fit inside the proposal", Rectangle().aspectRatio(2.0).testId("v").frame({.width = 100, .height = 100}), {100, 50}},
      {"fill covers the proposal", Rectangle().aspectRatio(2.0, true).testId("v").frame({.width = 100, .height = 100}),
       {200, 100}},
      // The ratio shapes the proposal only: a fixed frame keeps its size (as corner marks rely on).
      {"a fixed child keeps its size", Rectangle().frame({.width = 30, .height = 10}).aspectRatio().testId("v").frame({.width = 60, .height = 60}),
       {30, 10}},
      {"a flexible child takes the fitted size",
       Rectangle().frame({.maxWidth = INFINITY, .maxHeight = INFINITY}).aspectRatio(3.0).testId("v").frame({.width = 60, .height = 60}),
       {60, 20}},
      {"divider in a stack", VStack({Divider().testId("v")}).frame({.width = 80}), {80, 1}},
      {"divider across an HStack", HStack({Divider().testId("v")}).frame({.height = 30}), {1, 30}},
      {"spinner", ProgressView().testId("v"), {20, 20}},
      {"bar", VStack({ProgressView(0.5).testId("v")}).frame({.width = 200}), {200, 4}},
  };
  for (const Case& c : cases) {
    ScreenHost host(c.view);
    EXPECT_EQ(frameOf(host, "v").size, c.expected) << c.name << "\n" << host.dump();
  }
  ScreenHost label(Label("Title", View(Color::red()).frame({.width = 20, .height = 20}).testId("icon")));
  // The title starts 28 after the icon's origin: the 20-point icon plus an 8-point gap.
  EXPECT_DOUBLE_EQ(label.find(byText("Title")).one().frame().origin.x, frameOf(label, "icon").origin.x + 28);
}

TEST_F(Layout, PaddingShrinksTheProposalAndGrowsTheAnswerNegativeDoesTheReverse) {
  struct Case {
    double padding;
    double expectedColorWidth;
    double expectedOuterWidth;
  };
  // Padding 16 shrinks the colour to 100 - 32 = 68 in a 100 frame. Padding -10 grows it to 120.
  // NaN and inf act as no padding. Padding 80 leaves the colour 0 wide, so the padded view answers
  // 0 + 2 * 80 = 160, past its 100 frame.
  const Case cases[] = {{16, 100 - 32, 100}, {-10, 120, 100}, {notANumber, 100, 100}, {inf, 100, 100}, {80, 0, 160}};
  for (const Case& c : cases) {
    ScreenHost host(View(Color::red()).testId("inner").padding(c.padding).testId("outer").frame({.width = 100, .height = 100}));
    SCOPED_TRACE(host.dump());
    EXPECT_DOUBLE_EQ(frameOf(host, "inner").size.width, c.expectedColorWidth);
    EXPECT_DOUBLE_EQ(frameOf(host, "outer").size.width, c.expectedOuterWidth);
  }
}

TEST_F(Layout, IgnoringTheSafeAreaStretchesToTheScreenAndTheReaderStillSeesTheInsets) {
  std::optional<GeometryProxy> seen;
  ScreenHost host(ZStack({GeometryReader([&](const GeometryProxy& proxy) {
                           seen = proxy;
                           return View(Color::blue()).testId("content");
                         })})
                      .ignoresSafeArea()
                      .testId("full"));
  ASSERT_TRUE(seen) << host.dump();
  // Ignoring the safe area gives the full 393 by 852 screen from the origin.
  EXPECT_EQ(frameOf(host, "full"), (Rect{{0, 0}, {393, 852}})) << host.dump();
  EXPECT_DOUBLE_EQ(seen->size.height, 852);
  // The reader still reports the insets it stretched over, 59 at the top and 34 at the bottom.
  EXPECT_DOUBLE_EQ(seen->safeAreaInsets.top, 59);
  EXPECT_DOUBLE_EQ(seen->safeAreaInsets.bottom, 34);

  // Without ignoring, the reader fills the safe rect and sees no insets.
  std::optional<GeometryProxy> inside;
  // Without ignoring, the reader gets the 759-point safe height and zero insets.
  ScreenHost safe(GeometryReader([&](const GeometryProxy& proxy) {
    inside = proxy;
    return EmptyView();
  }));
  ASSERT_TRUE(inside);
  EXPECT_DOUBLE_EQ(inside->size.height, safeHeight);
  EXPECT_DOUBLE_EQ(inside->safeAreaInsets.top, 0);

  // Only the chosen edge is stretched.
  ScreenHost topOnly(View(Color::red()).ignoresSafeArea(edge(Edge::top)).testId("top"));
  // Only the top is stretched: from y 0 down to 852 - 34 = 818.
  EXPECT_EQ(frameOf(topOnly, "top"), (Rect{{0, 0}, {393, 852 - 34}}));
}

TEST_F(Layout, HostSizeIsInstalledInTheServicesForItsLifetime) {
  auto& installed = Quellora::platform::Services::current();
  {
    // The host installs its size and insets into the current services while it lives.
    ScreenHost host(View(Color::red()).testId("c"), {.size = Size{320, 568}, .insets = EdgeInsets{20, 0, 0, 0}});
    EXPECT_DOUBLE_EQ(installed.device()->screenSize.width, 320);
    EXPECT_DOUBLE_EQ(installed.device()->safeAreaInsets.top, 20);
    // 568 less the 20-point top inset leaves 548, starting at y 20.
    EXPECT_EQ(frameOf(host, "c"), (Rect{{0, 20}, {320, 548}}));
  }
  // Leaving the scope destroys the host, which restores the default 393 by 852 screen with insets
  // 59 and 34.
  EXPECT_DOUBLE_EQ(installed.device()->screenSize.width, 393);
  EXPECT_DOUBLE_EQ(installed.device()->safeAreaInsets.top, 59);
  EXPECT_DOUBLE_EQ(installed.device()->safeAreaInsets.bottom, 34);
}

TEST_F(Layout, GridHeaderSpansTwoColumns) {
  // Each column is as wide as its widest cell: max(50, 70) = 70 and max(80, 20) = 80, so 70 + 10 +
  // 80 = 160, which the two-column header spans.
  ScreenHost host(Grid({.alignment = Alignment::topLeading(), .horizontalSpacing = 10, .verticalSpacing = 4},
                       {GridRow({box("header", std::nullopt, 20).gridCellColumns(2)}),
                        GridRow({box("a", 50, 30), box("b", 80, 10)}), GridRow({box("c", 70, 10), box("d", 20, 10)})})
                      .testId("grid"));
  SCOPED_TRACE(host.dump());
  // Columns: 70 and 80 wide with 10 between; the header spans 160.
  EXPECT_DOUBLE_EQ(frameOf(host, "header").size.width, 160);
  EXPECT_DOUBLE_EQ(frameOf(host, "grid").size.width, 160);
  // b starts one column width plus spacing after a: 70 + 10 = 80.
  EXPECT_DOUBLE_EQ(frameOf(host, "b").origin.x - frameOf(host, "a").origin.x, 80);
  // The row holding a is 30 high, plus 4 of vertical spacing.
  EXPECT_DOUBLE_EQ(frameOf(host, "c").origin.y - frameOf(host, "a").origin.y, 34);
  EXPECT_DOUBLE_EQ(frameOf(host, "grid").size.height, 20 + 4 + 30 + 4 + 10);

  // A modifier on a row applies to each of its cells.
  ScreenHost padded(Grid({}, {GridRow({box("p", 10, 10), box("q", 10, 10)}).padding(5)}));
  // Padding the row pads each cell, giving two Padding nodes.
  EXPECT_EQ(padded.find(byKind("Padding")).count(), 2u) << padded.dump();
  // Each padded cell is 10 + 5 + 5 = 20 wide, and the cells are separated by the default grid
  // spacing.
  EXPECT_DOUBLE_EQ(frameOf(padded, "q").origin.x - frameOf(padded, "p").origin.x, 20 + defaults::gridSpacing);
}

TEST_F(Layout, OffsetAndRotationComposeInsideOut) {
  // The offset moves the colour 100 down, then the rotation turns that offset about the node's
  // centre.
  ScreenHost host(ZStack({View(Color::red()).frame({.width = 20, .height = 20}).offset(0, 100).rotationEffect(90).onTapGesture([] {}).testId("t")}));
  // The node keeps its layout frame; a tap reaches it where it is drawn: rotated
  // 90 degrees about its centre, the offset points left.
  const Rect f = frameOf(host, "t");
  EXPECT_EQ(f.size.width, 20);
  const double cx = f.origin.x + 10, cy = f.origin.y + 10;
  // The drawn colour is 100 to the left of the centre, so only that point hits it.
  EXPECT_TRUE(host.tap(Point{cx - 100, cy}).handled) << host.dump();
  EXPECT_FALSE(host.tap(Point{cx, cy + 100}).handled);
  // Neither the undrawn offset position nor the layout centre reaches the handler.
  EXPECT_FALSE(host.tap(Point{cx, cy}).handled);
  // The offset node inside the rotation is drawn to the left.
  const Rect drawn = host.find(byId("t")).one().children().front().drawnBounds();
  EXPECT_NEAR(drawn.origin.x, f.origin.x - 100, 1e-9);
  EXPECT_NEAR(drawn.origin.y, f.origin.y, 1e-9);
  EXPECT_NEAR(drawn.size.width, 20, 1e-9);
}
