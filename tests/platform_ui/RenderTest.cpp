/*
 * Pixel-level tests of the UI toolkit's drawing. Each test sets up TestServices, builds a
 * ScreenHost around a view tree, and then reads single pixels, a whole Snapshot, node frames or
 * tap results. Most layouts use canvas and at, so every layer sits at a known point offset from
 * the safe area's top-leading corner. Screen y values therefore add the safe area's top of 59 to
 * the layout y. Colours are checked per channel with near, and light against dark with lightness;
 * failure messages print the colour via show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "testing/support/DrawnContrast.h"
#include "testing/support/TestServices.h"

using namespace Quellora::platform::ui;
using Quellora::testing::contrastRatio;
using Quellora::testing::mostContrasting;
namespace fs = std::filesystem;

namespace {
// Writes the host's snapshot under build/snapshots for a person to look at.
void keepSnapshot(const ScreenHost& host, const std::string& name) {
  // QUELLORA_SNAPSHOT_DIR must be defined at build time; create_directories does nothing if the
  // folder already exists, so repeated runs overwrite the same file.
  const fs::path folder = QUELLORA_SNAPSHOT_DIR;
  fs::create_directories(folder);
  host.snapshot(folder / (name + ".png"));
}

// A match needs every colour channel within tolerance and alpha above 0.99, so a half-transparent
// pixel of the right hue still fails.
bool near(const ColorComponents& c, double r, double g, double b, double tolerance = 0.06) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance &&
         c.a > 0.99;
}

// Used only to make failure messages readable; it prints all four components, alpha included.
std::string show(const ColorComponents& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

// The plain mean of the three channels, ignoring alpha: white gives 1, black gives 0, and the
// yellow (1, 0.8, 0) gives 0.6.
double lightness(const ColorComponents& c) { return (c.r + c.g + c.b) / 3; }

// A view placed with its top leading corner at (x, y) of the safe area.
View at(View v, double x, double y) { return v.offset(x, y); }

View canvas(std::vector<View> layers) {
  // The top-leading ZStack, stretched to the whole safe area, lets each layer's offset from at act
  // as an absolute position instead of one relative to a centred layer.
  return ZStack(Alignment::topLeading(), std::move(layers)).frame({.maxWidth = INFINITY, .maxHeight = INFINITY, .alignment = Alignment::topLeading()});
}

// The transform a node is drawn with: its effects and its ancestors'.
Affine drawnTransform(const NodeRef& ref) {
  // Starts from a default-constructed Affine and folds in each node's effect while walking up the
  // parent chain until parent is null.
  Affine total;
  for (const Node* n = &ref.node(); n; n = n->parent) total = n->effect().after(total);
  return total;
}
}  // namespace

TEST(Render, ShapesFillStrokeAndKeepTheirOpacity) {
  // Each test sets up its TestServices before building any host, and keeps them for the rest of
  // the test.
  Quellora::testing::TestServices services;
  // The safe area starts at y = 59.
  ScreenHost host(canvas({
      at(Rectangle().fill(Color::red()).frame({.width = 60, .height = 40}), 10, 10),
      at(Rectangle().stroke(Color::blue(), {.lineWidth = 10}).frame({.width = 60, .height = 60}), 100, 10),
      at(Rectangle().strokeBorder(Color::blue(), {.lineWidth = 10}).frame({.width = 60, .height = 60}), 200, 10),
      at(View(Color::black()).opacity(0.5).frame({.width = 40, .height = 40}), 10, 100),
      at(Circle().fill(Color::red()).frame({.width = 80, .height = 40}), 100, 100),
      at(RoundedRectangle(20).fill(Color::red()).frame({.width = 60, .height = 60}), 200, 100),
      at(View(Color::named("noSuchColour")).frame({.width = 40, .height = 40}), 300, 100),
  }));
  keepSnapshot(host, "shapes");
  // One expected colour at one screen point, with a label for the failure message.
  struct Probe {
    const char* what;
    double x, y;
    double r, g, b;
  };
  const double top = 59;
  // The stroke straddles the outline: for the rectangle at x = 100 with width 10 it covers 95 to
  // 105, so 97 and 103 are blue and 110 is white. strokeBorder stays inside, at 200 to 210, so 197
  // and 212 are white and 203 is blue. The 80 by 40 circle's frame holds a circle of diameter 40
  // centred at x = 140, so x = 110 lies 30 from the centre and outside it.
  const Probe probes[] = {
      {"fill", 40, top + 30, 1, 0.231, 0.188},
      {"outside the fill", 75, top + 30, 1, 1, 1},
      {"stroke outside the outline", 97, top + 40, 0, 0.478, 1},
      {"stroke inside the outline", 103, top + 40, 0, 0.478, 1},
      {"inside the stroke", 110, top + 40, 1, 1, 1},
      {"no border outside the outline", 197, top + 40, 1, 1, 1},
      {"border inside the outline", 203, top + 40, 0, 0.478, 1},
      {"border width", 212, top + 40, 1, 1, 1},
      {"half opacity", 30, top + 120, 0.5, 0.5, 0.5},
      {"circle inscribed", 140, top + 120, 1, 0.231, 0.188},
      {"left of the inscribed circle", 110, top + 120, 1, 1, 1},
      {"rounded corner", 202, top + 102, 1, 1, 1},
      {"rounded centre", 230, top + 130, 1, 0.231, 0.188},
      {"unknown colour draws nothing", 320, top + 120, 1, 1, 1},
  };
  // Every probe is checked even after one fails, so a single run reports all the wrong spots.
  for (const Probe& p : probes) {
    const ColorComponents c = host.pixel(p.x, p.y);
    EXPECT_TRUE(near(c, p.r, p.g, p.b)) << p.what << " " << show(c);
  }
}

TEST(Render, EightTrimmedArcsRotatedLeaveTheirGapsWhereExpected) {
  Quellora::testing::TestServices services;
  const Color colors[] = {Color::red(), Color::blue()};
  std::vector<View> arcs;
  for (int i = 0; i < 8; ++i) {
    // Arc i covers fractions i/8 to i/8 + 1/16 of the outline, leaving a gap of the same length
    // before the next arc; colours alternate red and blue.
    arcs.push_back(Circle().trim(i / 8.0, i / 8.0 + 1 / 16.0).stroke(colors[i % 2], {.lineWidth = 12}));
  }
  ScreenHost host(ZStack(std::move(arcs)).frame({.width = 200, .height = 200}).rotationEffect(247.5));
  keepSnapshot(host, "arcs");
  // The root's first child is the 200 by 200 frame, so its centre is the circle's centre.
  const Rect frame = host.root().children().front().frame();
  const double cx = frame.origin.x + frame.size.width / 2, cy = frame.origin.y + frame.size.height / 2;
  auto onCircle = [&](double fraction) {
    // The outline starts at the rightmost point and runs clockwise; the view turns by 247.5°.
    const double angle = (fraction * 360 + 247.5) * M_PI / 180;
    // A radius of 100 is half of the 200-point frame, which puts the sample on the stroke's centre
    // line.
    return host.pixel(cx + 100 * std::cos(angle), cy + 100 * std::sin(angle));
  };
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("arc " + std::to_string(i));
    // Samples land in the middle of the arc (i/8 + 1/32) and the middle of its gap (i/8 + 3/32).
    // For i = 2 they are 0.28125 and 0.34375, which sit at 348.75° and 371.25° once the rotation
    // is added.
    const ColorComponents arc = onCircle(i / 8.0 + 1 / 32.0);
    const ColorComponents gap = onCircle(i / 8.0 + 3 / 32.0);
    if (i % 2 == 0) {
      EXPECT_TRUE(near(arc, 1, 0.231, 0.188)) << show(arc);
    } else {
      EXPECT_TRUE(near(arc, 0, 0.478, 1)) << show(arc);
    }
    EXPECT_TRUE(near(gap, 1, 1, 1)) << show(gap);
  }
}

TEST(Render, BackgroundGradientReachesUnderBothSafeAreas) {
  Quellora::testing::TestServices services;
  // Two stops, red at 0 and blue at 1; the start and end points are left at their defaults.
  const LinearGradient gradient{{{Color::red(), 0}, {Color::blue(), 1}}};
  ScreenHost host(VStack({Text::verbatim("Centre")})
                      .frame({.maxWidth = INFINITY, .maxHeight = INFINITY})
                      .background(gradient));
  keepSnapshot(host, "gradient");
  const Size screen = host.screen().size;
  // y = 1 and screen height minus 1 lie inside the bars, outside the safe area, so they check that
  // the background reaches under both.
  const ColorComponents top = host.pixel(200, 1), middle = host.pixel(10, screen.height / 2),
                        bottom = host.pixel(200, screen.height - 1);
  EXPECT_TRUE(near(top, 1, 0.231, 0.188, 0.02)) << show(top);
  EXPECT_TRUE(near(bottom, 0, 0.478, 1, 0.02)) << show(bottom);
  // The gradient spans the whole screen, so its middle falls halfway.
  EXPECT_TRUE(near(middle, 0.5, 0.355, 0.594, 0.03)) << show(middle);
}

TEST(Render, GradientsWithOneStopOrNoneDrawFlatOrNothingAndNonFiniteStylesNothing) {
  Quellora::testing::TestServices services;
  ScreenHost host(canvas({
      at(View(LinearGradient{{{Color::red(), 0.3}}}).frame({.width = 40, .height = 40}), 10, 10),
      at(View(LinearGradient{}).frame({.width = 40, .height = 40}), 100, 10),
      at(View(LinearGradient{{{Color::red(), 0}, {Color::blue(), 1}}, {NAN, 0}, {0.5, INFINITY}}).frame({.width = 40, .height = 40}),
         150, 10),
      at(View(Color::rgb(NAN, 0, 0)).frame({.width = 40, .height = 40}), 200, 10),
      at(View(Color::blue()).frame({.width = 40, .height = 40}), 250, 10),
  }));
  // Each probe sits at the centre of one 40 by 40 layer. A single stop draws flat red whatever its
  // location, and an empty gradient draws nothing.
  EXPECT_TRUE(near(host.pixel(30, 59 + 30), 1, 0.231, 0.188));
  EXPECT_TRUE(near(host.pixel(120, 59 + 30), 1, 1, 1));
  // A NaN start point or an infinite end point leaves the gradient undrawn instead of smeared.
  EXPECT_TRUE(near(host.pixel(170, 59 + 30), 1, 1, 1));
  EXPECT_TRUE(near(host.pixel(220, 59 + 30), 1, 1, 1));
  // The blue layer comes after the three undrawn ones; finding it confirms that an undrawable
  // style does not stop the layers after it.
  EXPECT_TRUE(near(host.pixel(270, 59 + 30), 0, 0.478, 1)) << "what follows still draws";
}

TEST(Render, TenLayerGlowIsDarkerAndWiderThanOne) {
  Quellora::testing::TestServices services;
  auto dot = [](int layers) {
    // Both dots are the same black circle with the same glow colour and radius; only the layer
    // count differs.
    return Circle().fill(Color::black()).frame({.width = 40, .height = 40}).glow(Color::black(), 12, layers);
  };
  ScreenHost host(canvas({at(dot(1), 40, 100), at(dot(10), 240, 100)}));
  keepSnapshot(host, "glow");
  // Each dot's frame spans x 40 to 80 or 240 to 280 and y 100 to 140, so 59 + 120 is their shared
  // vertical centre.
  const double cy = 59 + 120;
  for (double distance : {4.0, 8.0, 14.0}) {
    SCOPED_TRACE("distance " + std::to_string(distance));
    // 60 + 20 is the right edge of the first dot, so distance measures outward from the circle's
    // edge; the second dot's edge is at 280.
    const ColorComponents one = host.pixel(60 + 20 + distance, cy), ten = host.pixel(260 + 20 + distance, cy);
    // Ten layers must be at least 0.05 darker at every distance, not just darker.
    EXPECT_LT(lightness(ten), lightness(one) - 0.05) << show(one) << " " << show(ten);
  }
  // The single layer has faded out where the ten still show.
  EXPECT_GT(lightness(host.pixel(60 + 20 + 22, cy)), 0.97);
  EXPECT_LT(lightness(host.pixel(260 + 20 + 22, cy)), 0.9);
}

TEST(Render, ShadowsHaveTheirColourAndOffset) {
  Quellora::testing::TestServices services;
  ScreenHost host(canvas({
      at(Rectangle().fill(Color::blue()).frame({.width = 50, .height = 50}).shadow(Color::red(), 0, 20, 30), 20, 20),
      at(Rectangle().fill(Color::blue()).frame({.width = 50, .height = 50}).shadow(0, 20, 30), 200, 20),
      at(Rectangle().fill(Color::blue()).frame({.width = 50, .height = 50}).shadow(Color::red(), 8, 20, 30), 20, 200),
  }));
  keepSnapshot(host, "shadow");
  const double top = 59;
  EXPECT_TRUE(near(host.pixel(45, top + 45), 0, 0.478, 1)) << "content above its shadow";
  // The arguments read as colour, radius, x, y. The content covers x 20 to 70 and y 20 to 70, so
  // the shadow, shifted by 20 and 30, covers 40 to 90 and 50 to 100. That holds (80, 90) but not
  // (80, 40).
  EXPECT_TRUE(near(host.pixel(80, top + 90), 1, 0.231, 0.188)) << "shadow at its offset";
  EXPECT_TRUE(near(host.pixel(80, top + 40), 1, 1, 1)) << "nothing right of the content above the offset";
  // The default shadow is black at 0.33.
  EXPECT_TRUE(near(host.pixel(260, top + 90), 0.67, 0.67, 0.67, 0.02)) << show(host.pixel(260, top + 90));
  // A blurred shadow fades across its edge and is full inside.
  const ColorComponents inside = host.pixel(45, top + 225), edge = host.pixel(90, top + 250),
                        outside = host.pixel(102, top + 250);
  // The third rectangle's shadow, blurred by 8, covers x 40 to 90 and y 230 to 280. (90, 250) lies
  // on its right edge, so green must fall between the red and white values; (102, 250) is 12
  // beyond it and white.
  EXPECT_TRUE(near(inside, 0, 0.478, 1)) << show(inside);
  EXPECT_TRUE(near(host.pixel(80, top + 272), 1, 0.231, 0.188)) << show(host.pixel(80, top + 272));
  EXPECT_GT(edge.g, 0.35) << show(edge);
  EXPECT_LT(edge.g, 0.9) << show(edge);
  EXPECT_TRUE(near(outside, 1, 1, 1, 0.03)) << show(outside);
}

TEST(Render, RotatedOffsetBannerTextLiesWhereTheInverseTransformSays) {
  Quellora::testing::TestServices services;
  ScreenHost host(Text::verbatim("BANNER")
                      .font(Font::system(30, FontWeight::black))
                      .foregroundColor(Color::black())
                      .testId("banner")
                      .padding(8)
                      .background(Color::rgb(1, 0.8, 0))
                      .offset(40, 160)
                      .rotationEffect(-30));
  keepSnapshot(host, "banner");
  // The banner is found by its test id, and its frame is the layout frame before offset and
  // rotation.
  const NodeRef text = host.find(byId("banner")).one();
  const Rect frame = text.frame();
  const auto inverse = drawnTransform(text).inverted();
  // A transform that cannot be inverted would make the pixel mapping below meaningless, so the
  // test stops there.
  ASSERT_TRUE(inverse);
  const Snapshot shot = host.render();
  const Rect drawn = text.drawnBounds();
  int dark = 0;
  // Every half-point inside the drawn bounds is scanned. Only pixels darker than 0.3 count, which
  // excludes the yellow background at 0.6 and keeps the black glyphs.
  for (double y = drawn.origin.y; y < drawn.origin.y + drawn.size.height; y += 0.5) {
    for (double x = drawn.origin.x; x < drawn.origin.x + drawn.size.width; x += 0.5) {
      if (lightness(shot.pixel(x, y)) > 0.3) continue;
      ++dark;
      // Adding 0.25 samples the middle of each half-point cell before mapping it back into the
      // text's own coordinates, where it must fall within the frame plus one point.
      const Point local = inverse->apply({x + 0.25, y + 0.25});
      ASSERT_GE(local.x, frame.origin.x - 1) << x << ", " << y;
      ASSERT_LE(local.x, frame.origin.x + frame.size.width + 1) << x << ", " << y;
      ASSERT_GE(local.y, frame.origin.y - 1) << x << ", " << y;
      ASSERT_LE(local.y, frame.origin.y + frame.size.height + 1) << x << ", " << y;
    }
  }
  // More than 400 dark samples shows the scan actually found glyphs, so the bounds checks were not
  // passing on nothing.
  EXPECT_GT(dark, 400);
  // Where the text would be without its transform, there is no text.
  EXPECT_GT(lightness(host.pixel(frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2)), 0.9);
}

TEST(Render, ClipShapeCircleLeavesTheCornersInTheBackground) {
  Quellora::testing::TestServices services;
  ScreenHost host(canvas({
      at(View(Color::red()).frame({.width = 100, .height = 100}).clipShape(Circle()), 20, 20),
      at(View(Color::red()).frame({.width = 100, .height = 100}).cornerRadius(30), 200, 20),
      at(View(Color::red()).frame({.width = 100, .height = 100}).mask(Circle().frame({.width = 50, .height = 50})), 20, 200),
      at(View(Color::blue()).frame({.width = 100, .height = 100}).clipShape(Circle()).shadow(Color::red(), 0, 120, 0),
         20, 400),
  }));
  keepSnapshot(host, "clip");
  const double top = 59;
  // The clip circle has radius 50 around (70, 70). The probes at 24 and 116 are about 65 from its
  // centre, so they must show the white background.
  EXPECT_TRUE(near(host.pixel(70, top + 70), 1, 0.231, 0.188));
  for (Point corner : {Point{24, 24}, Point{116, 24}, Point{24, 116}, Point{116, 116}}) {
    EXPECT_TRUE(near(host.pixel(corner.x, top + corner.y), 1, 1, 1)) << corner.x << ", " << corner.y;
  }
  // With a corner radius of 30, (203, 23) lies outside the rounded corner, while (250, 23) on the
  // middle of the top edge is still filled.
  EXPECT_TRUE(near(host.pixel(203, top + 23), 1, 1, 1));
  EXPECT_TRUE(near(host.pixel(250, top + 23), 1, 0.231, 0.188));
  // The 50 by 50 mask circle is centred in the 100 by 100 frame at (70, 250): its centre passes,
  // and x = 30 is 40 away, beyond its radius of 25.
  EXPECT_TRUE(near(host.pixel(70, top + 250), 1, 0.231, 0.188)) << "inside the mask";
  EXPECT_TRUE(near(host.pixel(30, top + 250), 1, 1, 1)) << "outside the mask";
  // The clipped content casts the shadow: a red disc beside the blue one, square corners in neither.
  EXPECT_TRUE(near(host.pixel(70, top + 450), 0, 0.478, 1));
  // The shadow is offset 120 with no blur, so the red disc is centred at (190, 450).
  EXPECT_TRUE(near(host.pixel(190, top + 450), 1, 0.231, 0.188));
  // (144, 404) lies 4 points inside the shadow's square at 140 to 240, and (24, 404) inside the
  // blue view's square; both fall outside the discs and must stay white.
  EXPECT_TRUE(near(host.pixel(144, top + 404), 1, 1, 1));
  EXPECT_TRUE(near(host.pixel(24, top + 404), 1, 1, 1));
}

TEST(Render, PathsDrawTheirOutlineAndNothingWhenAbsent) {
  Quellora::testing::TestServices services;
  ScreenHost host(canvas({
      at(Path([](const Rect& r) {
           // A right triangle with corners at top-left, top-right and bottom-left; points where x
           // + y is above 100, measured from the frame's origin, are outside it.
           PathData p;
           p.move(r.origin);
           p.addLine({r.origin.x + r.size.width, r.origin.y});
           p.addLine({r.origin.x, r.origin.y + r.size.height});
           p.closeSubpath();
           // An empty optional stands for a path the builder could not make; the second layer
           // checks that such a path draws nothing.
           return std::optional<PathData>(p);
         }).fill(Color::red()).frame({.width = 100, .height = 100}),
         20, 20),
      at(Path([](const Rect&) { return std::optional<PathData>(); }).fill(Color::red()).frame({.width = 100, .height = 100}),
         200, 20),
  }));
  const double top = 59;
  EXPECT_TRUE(near(host.pixel(40, top + 40), 1, 0.231, 0.188));
  // (100, 100) is 80 and 80 from the frame's origin, past the hypotenuse, so it is white.
  EXPECT_TRUE(near(host.pixel(100, top + 100), 1, 1, 1));
  EXPECT_TRUE(near(host.pixel(250, top + 70), 1, 1, 1));
}

TEST(Render, ZeroSizedAndNonFiniteFramesDrawNothing) {
  Quellora::testing::TestServices services;
  ScreenHost host(canvas({
      at(Rectangle().fill(Color::red()).frame({.width = NAN, .height = 40}), 10, 10),
      at(Rectangle().fill(Color::red()).frame({.width = 40, .height = -5}), 60, 10),
      at(Rectangle().fill(Color::red()).frame({.width = 40, .height = 40}).scaleEffect(0), 110, 10),
      at(Circle().stroke(Color::red(), {.lineWidth = NAN}).frame({.width = 40, .height = 40}), 160, 10),
      at(Text::verbatim("x").foregroundColor(Color::red()).frame({.width = 0, .height = 0}).clipped(), 210, 10),
  }));
  // The five layers together cover x 10 to 250 and y 10 to 50 of the safe area; the scan covers
  // all of that with margin.
  const Snapshot shot = host.render();
  for (double y = 59; y < 59 + 60; y += 1) {
    // Red has green 0.231 and white has green 1, so requiring green above 0.99 fails on any red
    // pixel.
    for (double x = 0; x < 260; x += 1) ASSERT_GT(shot.pixel(x, y).g, 0.99) << x << ", " << y;
  }
}

TEST(Render, ClipShapesLimitTapsToTheirOutline) {
  Quellora::testing::TestServices services;
  int taps = 0;
  ScreenHost host(Button(View(Color::red()).frame({.width = 100, .height = 100}), [&taps] { ++taps; })
                      .clipShape(Circle())
                      .testId("round"));
  const Rect frame = host.find(byId("round")).one().frame();
  // 5 points in from the corner lies about 64 from the centre of the radius-50 circle, so the clip
  // must reject the tap and the action must not run.
  EXPECT_FALSE(host.tap(Point{frame.origin.x + 5, frame.origin.y + 5}).handled);
  EXPECT_EQ(taps, 0);
  EXPECT_TRUE(host.tap(Point{frame.origin.x + 50, frame.origin.y + 50}).handled);
  EXPECT_EQ(taps, 1);
}

TEST(Render, MaterialsAreTranslucentFills) {
  Quellora::testing::TestServices services;
  // The black strip runs under both materials, so their lightness shows only how much each lets
  // the black through.
  ScreenHost host(canvas({at(View(Color::black()).frame({.width = 250, .height = 50}), 10, 10),
                          at(View(Material::thin).frame({.width = 100, .height = 50}), 10, 10),
                          at(View(Material::ultraThick).frame({.width = 100, .height = 50}), 150, 10)}));
  const ColorComponents thin = host.pixel(50, 59 + 30), thick = host.pixel(200, 59 + 30);
  EXPECT_GT(lightness(thin), 0.3) << show(thin);
  EXPECT_LT(lightness(thin), lightness(thick)) << show(thin) << " " << show(thick);
  EXPECT_LT(lightness(thick), 0.99) << "still translucent";
}

// A material blurs what lies behind it: black and white bars under it merge into
// one grey, while beside it they stay sharp.
TEST(Render, MaterialsBlurWhatLiesBehindThem) {
  Quellora::testing::TestServices services;
  std::vector<View> bars;
  // 40 alternating five-point bars make a 200-point strip covering y 10 to 170.
  for (int i = 0; i < 40; ++i) bars.push_back(View(i % 2 ? Color::white() : Color::black()).frame({.width = 5, .height = 160}));
  ScreenHost host(canvas({at(HStack({.spacing = 0}, std::move(bars)), 0, 10),
                          at(View(Material::ultraThin).frame({.width = 120, .height = 60}), 40, 60)}));
  // Scanning x from 70 to 130 stays inside the material's 40 to 160 span on both sides, and spread
  // returns the lightest sample minus the darkest.
  auto spread = [&](double y) {
    double least = 1, most = 0;
    for (double x = 70; x < 130; x += 0.5) {
      least = std::min(least, lightness(host.pixel(x, 59 + y)));
      most = std::max(most, lightness(host.pixel(x, 59 + y)));
    }
    return most - least;
  };
  EXPECT_GT(spread(30), 0.9) << "the bars beside the material";
  // y = 30 lies above the material, which starts at 60, and y = 90 lies in its middle.
  EXPECT_LT(spread(90), 0.1) << "the bars under the material";
}

// Content on a material is vibrant, blended plus darker into it: over any backdrop
// the gray spinner stands out from the material at 3:1 or more, and black text stays
// black. The same spinner off a material keeps its plain gray.
TEST(Render, ContentOnAMaterialIsVibrant) {
  Quellora::testing::TestServices services;
  const struct {
    const char* name;
    Color backdrop;
  } backdrops[] = {{"white", Color::white()},
                   {"black", Color::black()},
                   {"mid gray", Color::rgb(0.5, 0.5, 0.5)},
                   {"dark blue", Color::rgb(0.05, 0.1, 0.35)},
                   {"light blue", Color::rgb(0.55, 0.75, 0.95)}};
  // A fresh host is built per backdrop, so each backdrop is checked on its own.
  for (const auto& b : backdrops) {
    SCOPED_TRACE(b.name);
    ScreenHost host(canvas({View(b.backdrop).frame({.maxWidth = INFINITY, .maxHeight = INFINITY}),
                            VStack({ProgressView().testId("spinner"), Text::verbatim("Submitting").testId("text")})
                                .padding(24)
                                .background(View(Material::ultraThin))
                                .cornerRadius(16)
                                .padding(40)}));
    const Rect spinner = host.find(byId("spinner")).one().frame();
    // Ten points left of the spinner lies inside the 24-point padding, so this samples the
    // material itself over the backdrop.
    const ColorComponents material = host.pixel(spinner.origin.x - 10, spinner.origin.y + spinner.size.height / 2);
    const ColorComponents spoke = mostContrasting(host, spinner, material);
    // 3:1 must hold whatever the backdrop, white and black included.
    EXPECT_GE(contrastRatio(spoke, material), 3) << "spinner " << show(spoke) << " on " << show(material);
    const ColorComponents ink = mostContrasting(host, host.find(byId("text")).one().frame(), material);
    EXPECT_LT(lightness(ink), 0.05) << show(ink);
  }
  // Without a material or tint, the spinner is compared with the system background colour.
  ScreenHost host(canvas({ProgressView().testId("plain").padding(40)}));
  const ColorComponents background = Color::system("systemBackground").components().value();
  const ColorComponents plain = mostContrasting(host, host.find(byId("plain")).one().frame(), background);
  EXPECT_TRUE(near(plain, 0.557, 0.557, 0.576, 0.01)) << show(plain);
}

TEST(Render, AlignedTextDrawsInsideItsOwnFrame) {
  Quellora::testing::TestServices services;
  // One short line in a wide stack: the text takes its own width, centred by the
  // stack, and its centred or trailing line must be drawn there.
  for (const auto alignment : {TextAlignment::leading, TextAlignment::center, TextAlignment::trailing}) {
    // The enum is cast to int only so the trace can print which alignment failed.
    SCOPED_TRACE(static_cast<int>(alignment));
    ScreenHost host(VStack({Text::verbatim("IIIIIIII").font(Font::system(30)).multilineTextAlignment(alignment).lineLimit(2).testId("t")})
                        .frame({.maxWidth = INFINITY, .maxHeight = INFINITY}));
    const Rect f = host.find(byId("t")).one().frame();
    const double y = f.origin.y + f.size.height / 2;
    double left = INFINITY, right = -INFINITY;
    // The x scan runs to 393, the same width given to the screen-sized frame below, at half-point
    // steps along the text's middle row.
    for (double x = 0; x < 393; x += 0.5) {
      if (lightness(host.pixel(x, y)) < 0.5) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    // If nothing dark was found, left stays infinite, and the edge checks below would pass by
    // default.
    ASSERT_LT(left, right) << "nothing drawn";
    EXPECT_GE(left, f.origin.x - 1);
    EXPECT_LE(right, f.origin.x + f.size.width + 1);
  }
}

TEST(Render, CentredShortTextInAWideFrameDrawsInsideItsOwnFrame) {
  Quellora::testing::TestServices services;
  ScreenHost host(Text::verbatim("MID")
                      .font(Font::system(30, FontWeight::black))
                      .foregroundColor(Color::black())
                      .multilineTextAlignment(TextAlignment::center)
                      .testId("short")
                      .frame({.width = 300}));
  const Rect frame = host.find(byId("short")).one().frame();
  // The test id sits inside the 300-point frame, so the found frame is the text's own; under 150
  // shows the text did not take the offered width.
  ASSERT_LT(frame.size.width, 150);  // the text is narrower than the frame it was offered
  const Snapshot shot = host.render();
  double left = INFINITY, right = -INFINITY;
  for (double y = frame.origin.y; y < frame.origin.y + frame.size.height; y += 0.5) {
    for (double x = 0; x < 393; x += 0.5) {
      if (lightness(shot.pixel(x, y)) > 0.3) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  EXPECT_GE(left, frame.origin.x - 1);
  EXPECT_LE(right, frame.origin.x + frame.size.width + 1);
}

TEST(Render, ProgressViewsDrawASpinnerThatStepsRoundAndABarInTheirTint) {
  Quellora::testing::TestServices services;
  const double top = 59;
  ScreenHost host(canvas({
      at(ProgressView().tint(Color::red()).testId("spinner"), 10, 10),
      at(ProgressView().scaleEffect(4).testId("gray"), 100, 100),
      at(VStack({ProgressView(0.25).tint(Color::red())}).frame({.width = 200}), 10, 300),
  }));
  keepSnapshot(host, "progress-views");
  // Each of the eight spokes of the tinted spinner is drawn in red (some faded towards
  // white), and its hub stays empty.
  auto spokePixel = [&](int spoke) {
    // Angles start at −π/2, the top, and step a quarter π clockwise because screen y grows
    // downward; 6.8 points is about halfway out along each spoke.
    const double angle = -M_PI / 2 + 2 * M_PI * spoke / 8;
    return host.pixel(20 + 6.8 * std::cos(angle), top + 20 + 6.8 * std::sin(angle));
  };
  std::vector<double> greens;
  for (int spoke = 0; spoke < 8; ++spoke) {
    const ColorComponents c = spokePixel(spoke);
    EXPECT_GT(c.r, 0.95) << spoke << show(c);
    EXPECT_LT(c.g, 0.85) << spoke << show(c);
    greens.push_back(c.g);
  }
  // The hub at the spinner's centre must stay white, so the spokes do not reach inward to it.
  EXPECT_TRUE(near(host.pixel(20, top + 20), 1, 1, 1)) << show(host.pixel(20, top + 20));
  // The spokes fade behind the head; an eighth of a second later the head is the next spoke clockwise.
  const auto head = [&] {
    std::vector<double> g;
    for (int spoke = 0; spoke < 8; ++spoke) g.push_back(spokePixel(spoke).g);
    // The head is the spoke with the least green, that is, the strongest red; ties go to the
    // lowest index.
    return static_cast<int>(std::min_element(g.begin(), g.end()) - g.begin());
  };
  // A green range above 0.3 shows that the spokes fade, not just share one colour.
  EXPECT_GT(*std::max_element(greens.begin(), greens.end()) - *std::min_element(greens.begin(), greens.end()), 0.3);
  const int before = head();
  host.advance(0.125);
  // Stepping by an eighth of a second moves the head one spoke, wrapping from 7 back to 0.
  EXPECT_EQ(head(), (before + 1) % 8);
  // Untinted, the spinner is gray; scaled by 4 its spokes reach 40 points from its centre.
  const ColorComponents grey = host.pixel(110 + 0.5, top + 110 - 30);
  EXPECT_LT(lightness(grey), 0.9) << show(grey);
  EXPECT_NEAR(grey.r, grey.b, 0.05) << show(grey);
  // The bar: a quarter filled in the tint, the rest a light gray track.
  EXPECT_TRUE(near(host.pixel(40, top + 302), 1, 0.231, 0.188)) << show(host.pixel(40, top + 302));
  EXPECT_TRUE(near(host.pixel(150, top + 302), 0.898, 0.898, 0.918)) << show(host.pixel(150, top + 302));
}

TEST(Render, ABackgroundReachingIntoTheBarsFillsThemToTheScreenEdges) {
  Quellora::testing::TestServices services;
  // A screen-sized frame on the root is centred in the safe area, so it overflows
  // both bars by 46.5 points without reaching the screen's edges.
  ScreenHost host(VStack({Text::verbatim("Centre")})
                      .frame({.width = 393, .height = 852})
                      .background(View(Color::red()).ignoresSafeArea()));
  // y = 1 and 10 lie in the top bar and 851 in the bottom bar, so the red must cover both through
  // ignoresSafeArea.
  for (const double y : {1.0, 10.0, 851.0}) {
    EXPECT_TRUE(near(host.pixel(200, y), 1, 0.231, 0.188)) << y << show(host.pixel(200, y));
  }
}
