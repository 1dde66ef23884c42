/*
 * Checks the percentage indicators by rendering them on a ScreenHost and reading back node frames,
 * text and sampled pixels. The static helpers labelValue and drawnFraction are checked directly
 * against tabulated inputs. The circular indicator is drawn as a 200-point square at a fixed
 * screen offset, so pixel probes on its ring can be placed by angle and radius. A state-driven
 * screen animates the value so the label count and the arc sweep can be followed frame by frame.
 * LinearProgress is checked through the frame of its fill node.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "components/ProgressIndicators.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {
constexpr double origin = 50;  // the indicator's top-left corner on screen
// Edge of the square frame each circular indicator is laid out in.
constexpr double side = 200;
// Stroke width given to every circular indicator here; the probe radii below are derived from it.
constexpr double ring = 20;

// Both stops share one colour, from the left middle to the right middle, so the arc paints as a
// single flat colour that isArc can recognise.
LinearGradient solid(Color color) { return LinearGradient{{{color, 0}, {color, 1}}, {0, 0.5}, {1, 0.5}}; }

// Pads the content by origin on top and leading and ignores the safe area, so a point at local (x,
// y) lands at screen (origin + x, origin + y).
View onWhite(View content) {
  return View(Color::white())
      .overlay(View(std::move(content)).padding(EdgeInsets{origin, origin, 0, 0}), Alignment::topLeading())
      .ignoresSafeArea();
}

CircularProgress circle(double percentage) {
  // The arc is pure red and the third colour is blue, so an arc pixel and a track pixel can be
  // told apart by their red and blue channels alone.
  return CircularProgress{percentage, 40, Color::white(), Color::black(), Color::blue(), solid(Color::rgb(1, 0, 0)), ring};
}

// Loose thresholds so antialiased or blended arc pixels still count as arc, while the blue track
// and the white page never do.
bool isArc(const ColorComponents& c) { return c.r > 0.9 && c.g < 0.15 && c.b < 0.15; }

class ProgressIndicatorsTest : public ::testing::Test {
 protected:
  // The colour `degrees` clockwise from the top, by default on the arc's centre line
  // (the stroke is centred on the circle inset by half its width).
  ColorComponents onRing(const ScreenHost& host, double degrees, double radius = (side - ring) / 2) const {
    // Angles run clockwise from twelve o'clock. Screen y grows downward, so y subtracts the
    // cosine. With the default radius (200 - 20) / 2 = 90 and a centre of 50 + 100 = 150, 90
    // degrees samples (240, 150).
    const double a = degrees * std::numbers::pi / 180;
    const double c = origin + side / 2;
    return host.pixel(c + radius * std::sin(a), c - radius * std::cos(a));
  }
  Quellora::testing::TestServices services;
};
}  // namespace

// The label truncates rather than rounds: 0.29 * 100 comes out just under 29 in double arithmetic
// and so gives 28. Values above 1 and below 0 are kept as they are, and NaN and both infinities
// give 0.
TEST_F(ProgressIndicatorsTest, LabelCountsTruncatingAndKeepsCountingPastOne) {
  const std::pair<double, long long> cases[] = {
      {0, 0},     {0.456, 45}, {1, 100}, {0.29, 28}, {0.57, 56}, {1.5, 150}, {-0.3, -30},
      {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& [fraction, label] : cases) EXPECT_EQ(PercentageIndicator::labelValue(fraction), label) << fraction;
  // 1e300 * 100 does not fit a long long; the label is expected to pin at a large positive value
  // instead of wrapping to a negative one.
  EXPECT_GT(PercentageIndicator::labelValue(1e300), 1'000'000'000'000'000LL) << "a huge fraction saturates";
  // drawnFraction clamps what the arc or bar draws to [0, 1], and NaN draws nothing.
  EXPECT_EQ(PercentageIndicator::drawnFraction(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(PercentageIndicator::drawnFraction(-2), 0);
  EXPECT_EQ(PercentageIndicator::drawnFraction(1.5), 1);
}

TEST_F(ProgressIndicatorsTest, CircularLabelScaleAndArcAtZeroAHalfAndOne) {
  struct Case {
    double percentage;
    std::string label;
    // Ratio of the label's drawn width to its layout width. The expected values fit 0.9 + 0.5 * p
    // with p clamped to [0, 1]: 0.456 gives 1.128, while 1 and 1.5 both give 1.4.
    double scale;
    std::vector<double> arcAt;    // degrees clockwise from the top
    std::vector<double> trackAt;
  };
  // At 0.456 the arc ends near 164 degrees (0.456 * 360), so 150 is on the arc and 185 is already
  // on the track. NaN draws like 0.
  const Case cases[] = {
      {0, "0%", 0.9, {}, {45, 90, 180, 270}},
      {0.456, "45%", 1.128, {30, 90, 150}, {185, 270, 330}},
      {1, "100%", 1.4, {30, 90, 180, 270, 330}, {}},
      {1.5, "150%", 1.4, {30, 90, 180, 270, 330}, {}},
      {std::numeric_limits<double>::quiet_NaN(), "0%", 0.9, {}, {90, 180}},
  };
  for (const auto& test : cases) {
    ScreenHost host(onWhite(View(circle(test.percentage)).frame({.width = side, .height = side})),
                    {.size = Size{393, 852}, .insets = EdgeInsets{}});
    const NodeRef label = host.find(byId("PercentageIndicator.label")).one();
    EXPECT_EQ(host.find(byKind("Text")).one().text(), test.label);
    EXPECT_NEAR(label.drawnBounds().size.width / label.frame().size.width, test.scale, 0.02) << test.percentage;
    for (double degrees : test.arcAt) EXPECT_TRUE(isArc(onRing(host, degrees))) << test.percentage << " at " << degrees;
    for (double degrees : test.trackAt) {
      const ColorComponents c = onRing(host, degrees);
      EXPECT_FALSE(isArc(c)) << test.percentage << " at " << degrees;
      // The track is only required to be bluer than it is red, which still holds where it is
      // tinted or blended over white.
      EXPECT_GT(c.b, c.r + 0.1) << "the track (blue at 30 %) shows at " << degrees;
    }
  }
}

// The track's stroke reaches past the frame of the circle it outlines, by half its width:
// its outer half is drawn all round, not cut flat where the circle meets that frame.
TEST_F(ProgressIndicatorsTest, TheTrackRingIsWholeWhereItsCircleMeetsItsFrame) {
  const struct {
    double percentage;
    std::vector<double> trackAt;  // degrees clockwise from the top, off the arc
  } cases[] = {{0, {0, 45, 90, 180, 270}}, {0.29, {180, 270}}, {0.5, {270}}};
  for (const auto& test : cases) {
    ScreenHost host(onWhite(View(circle(test.percentage)).frame({.width = side, .height = side})),
                    {.size = Size{393, 852}, .insets = EdgeInsets{}});
    for (double degrees : test.trackAt) {
      // The stroke spans radii 80 to 100. A radius of 95 probes its outer half and 85 probes its
      // inner half; 102 lies just outside the 200-point frame.
      const ColorComponents outer = onRing(host, degrees, side / 2 - ring / 4);
      EXPECT_GT(outer.b, outer.r + 0.1) << test.percentage << ": the track's outer half at " << degrees;
      const ColorComponents inner = onRing(host, degrees, side / 2 - ring * 3 / 4);
      EXPECT_NEAR(outer.r, inner.r, 0.02) << test.percentage << ": the same tint across the ring at " << degrees;
      const ColorComponents beyond = onRing(host, degrees, side / 2 + 2);
      EXPECT_GT(beyond.r, 0.98) << test.percentage << ": white outside the disc at " << degrees;
    }
  }
}

// The modifier lays its drawing view, built from the same six values, over the content.
TEST_F(ProgressIndicatorsTest, TheIndicatorDrawsThroughItsCircularProgressView) {
  // The same values as circle(0.5), apart from the white first colour, which this view does not
  // take.
  const PercentageIndicator::CircularProgressView drawing{0.5, 40, Color::black(), Color::blue(),
                                                          solid(Color::rgb(1, 0, 0)), ring};
  ScreenHost alone(onWhite(View(drawing).frame({.width = side, .height = side})),
                   {.size = Size{393, 852}, .insets = EdgeInsets{}});
  ScreenHost modified(onWhite(View(circle(0.5)).frame({.width = side, .height = side})),
                      {.size = Size{393, 852}, .insets = EdgeInsets{}});
  // Both renderings are expected to hold exactly one drawing view and to look the same at the
  // sampled points. The half-full arc covers 90 degrees and stops before 270.
  for (const ScreenHost* host : {&alone, &modified}) {
    EXPECT_EQ(host->find(byType<PercentageIndicator::CircularProgressView>()).count(), 1u);
    EXPECT_EQ(host->find(byKind("Text")).one().text(), "50%");
    EXPECT_TRUE(isArc(onRing(*host, 90)));
    EXPECT_FALSE(isArc(onRing(*host, 270)));
  }
}

TEST_F(ProgressIndicatorsTest, LinearFillGrowsFromTheLeadingEdgeAndStopsAtTheFullWidth) {
  const double width = 200;
  const double height = 20;
  // The filled width is the clamped fraction times the 200-point bar: 0.5 gives 100, 1.3 stops at
  // 200, and 0 and -1 give 0.
  const std::pair<double, double> cases[] = {{0.5, 100}, {1.3, 200}, {0, 0}, {-1, 0}};
  for (const auto& [percentage, filled] : cases) {
    ScreenHost host(onWhite(View(LinearProgress(percentage, Color::blue(), solid(Color::rgb(1, 0, 0))))
                                .frame({.width = width, .height = height})),
                    {.size = Size{393, 852}, .insets = EdgeInsets{}});
    const Rect fill = host.find(byId("LinearProgress.fill")).one().frame();
    EXPECT_NEAR(fill.size.width, filled, 1e-9) << percentage;
    EXPECT_NEAR(fill.origin.x, origin, 1e-9) << percentage;
    const double y = origin + height / 2;
    // Probes 15 points in from the fill's end, only when the fill is wide enough for that point to
    // stay inside it.
    if (filled > 20) {
      EXPECT_TRUE(isArc(host.pixel(origin + filled - 15, y))) << percentage;
    }
    // Probes 15 points past the fill's end, only when that point still lies on the bar.
    if (filled < width - 20) {
      EXPECT_FALSE(isArc(host.pixel(origin + filled + 15, y))) << percentage;
    }
  }
}

TEST_F(ProgressIndicatorsTest, AnAnimatedChangeCountsTheLabelAndSweepsTheArcFrameByFrame) {
  std::optional<StateHandle<double>> fraction;
  struct Animated {
    std::optional<StateHandle<double>>* handle;
    // The state starts at 0.2 and its handle is written back to the test, so the test can change
    // the value from outside the body.
    View body(Ctx& ctx) const {
      auto value = ctx.state<double>("value", 0.2);
      *handle = value;
      return onWhite(View(circle(value.get())).frame({.width = side, .height = side}));
    }
  };
  ScreenHost host(Animated{&fraction}, {.size = Size{393, 852}, .insets = EdgeInsets{}});
  auto label = [&] { return host.find(byKind("Text")).one().text(); };
  EXPECT_EQ(label(), "20%");
  // A linear 1-second change from 0.2 to 0.8. After 0.5 s the value is 0.2 + 0.6 * 0.5 = 0.5,
  // which puts the arc's end at 180 degrees (between the 170 and 190 probes) and the label scale
  // at 0.9 + 0.5 * 0.5 = 1.15.
  withAnimation(Animation::linear(1), [&] { fraction->set(0.8); });
  host.runUntilIdle();
  host.advance(0.5);  // half way: 0.5
  EXPECT_EQ(label(), "50%");
  EXPECT_TRUE(isArc(onRing(host, 170)));
  EXPECT_FALSE(isArc(onRing(host, 190)));
  const NodeRef shownLabel = host.find(byId("PercentageIndicator.label")).one();
  EXPECT_NEAR(shownLabel.drawnBounds().size.width / shownLabel.frame().size.width, 1.15, 0.02);

  // The remaining 0.5 s is 30 frames of 1/60 s over 30 percentage points (50 to 80), about one
  // step per frame. The checks require at least 25 distinct values and no step larger than 2.
  std::vector<int> counted{50};
  for (int frame = 0; frame < 30; ++frame) {
    host.advance(1.0 / 60);
    const int now = std::stoi(label());
    if (now != counted.back()) counted.push_back(now);
  }
  EXPECT_GE(counted.size(), 25u) << "every whole number or nearly, not a jump";
  for (size_t i = 1; i < counted.size(); ++i) EXPECT_LE(counted[i] - counted[i - 1], 2);
  // The animation ends at 1.0 s. At 0.8 the arc reaches 288 degrees, so 280 lies on it.
  host.advance(0.05);  // past the end
  EXPECT_EQ(label(), "80%");
  EXPECT_TRUE(isArc(onRing(host, 280)));
}
