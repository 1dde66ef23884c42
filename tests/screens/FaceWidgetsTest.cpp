/*
 * Renders the smaller face-scan widgets in ScreenHosts and checks their pixels, frames and node
 * properties. The widgets covered are the segmented progress ring and its animation, the tips grid
 * borders, the glow border's shadows, the positioning guide's animation lookup and loading, and
 * the intro and retry screens' art and callbacks. isColour compares colours with 0.03 allowed per
 * channel and near-full alpha required. onRing places sample points clockwise from 12 o'clock
 * around a frame's centre. finePixel draws a single point at ten pixels per point through cairo,
 * so strokes thinner than one pixel can still be seen.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/HostedNode.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "screens/face/FacePositioningView.h"
#include "screens/face/FaceScanIntroView.h"
#include "screens/face/FaceScanRetryView.h"
#include "screens/face/FaceTipsGrid.h"
#include "screens/face/GlowBorder.h"
#include "screens/face/ProgressCircleView.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/TestServices.h"
#include "theme/ColorManager.h"

namespace Quellora {
namespace {

using namespace platform::ui;
constexpr double kPi = 3.14159265358979323846;

struct RGB {
  double r, g, b;
};
// kBorder is built from 8-bit components divided by 255; the others are fractions already.
constexpr RGB kRed{1, 0.231, 0.188}, kOrange{1, 0.584, 0}, kGreen{0.204, 0.78, 0.349}, kWhite{1, 1, 1},
    kBorder{0xA0 / 255.0, 0xCA / 255.0, 1};

::testing::AssertionResult isColour(const ColorComponents& c, RGB want) {
  // A pixel matches only when each channel is within 0.03 and alpha is above 0.97, so a partly
  // transparent pixel fails even in the right hue.
  if (std::abs(c.r - want.r) < 0.03 && std::abs(c.g - want.g) < 0.03 && std::abs(c.b - want.b) < 0.03 && c.a > 0.97)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

class FaceWidgets : public ::testing::Test {
 protected:
  void SetUp() override { ColorManager::resetForTesting(); }
  testing::TestServices services;
};

ImageView& imageView(const ScreenHost& host) {
  // Expects exactly one hosted node; a reference dynamic_cast throws std::bad_cast when the node
  // or its view has another type.
  auto& node = dynamic_cast<HostedNode&>(host.find(byKind("Hosted")).one().node());
  return dynamic_cast<ImageView&>(*node.view);
}

// Clockwise from 12 o'clock, `radius` from the centre of `frame`.
Point onRing(const Rect& frame, double degrees, double radius) {
  // Degrees become radians, then x adds sin and y subtracts cos because screen y grows downward;
  // 90 degrees is `radius` to the right of the centre.
  const double a = degrees * kPi / 180;
  return {frame.origin.x + frame.size.width / 2 + radius * std::sin(a),
          frame.origin.y + frame.size.height / 2 - radius * std::cos(a)};
}

// Mixed states show that each arc's colour and radius come from its own state and not from its
// neighbours.
TEST_F(FaceWidgets, RingArcsFollowTheSegmentStatesWithTheGapsWhereTheRotationPutsThem) {
  const std::vector<SegmentState> states{SegmentState::completed,  SegmentState::justVisited, SegmentState::notVisited,
                                         SegmentState::completed,  SegmentState::notVisited,  SegmentState::justVisited,
                                         SegmentState::completed,  SegmentState::notVisited,  SegmentState::completed};
  ScreenHost host(View(ProgressCircleView{Binding<std::vector<SegmentState>>::constant(states)}),
                  {.size = Size{393, 852}, .insets = EdgeInsets{}});
  const Rect ring = host.find(byId("ProgressCircleView")).one().frame();
  EXPECT_NEAR(ring.size.width, 0.9 * 393, 1e-9);
  EXPECT_NEAR(ring.size.height, 0.9 * 852, 1e-9);
  // The ring is 353.7 by 766.8 points, so the shorter width gives a radius of 176.85.
  const double radius = 0.9 * 393 / 2;  // the width decides on this screen
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // Completed arcs sit at full radius in green, just-visited ones at 0.8 in orange, and
    // not-visited ones at 0.9 in red.
    const double scale = states[i] == SegmentState::completed ? 1.0 : states[i] == SegmentState::justVisited ? 0.8 : 0.9;
    const RGB colour = states[i] == SegmentState::completed ? kGreen : states[i] == SegmentState::justVisited ? kOrange : kRed;
    // Arc i runs from 45 i - 22.5 to 45 i + 18 degrees; the gap follows up to 45 i + 22.5.
    for (double degrees : {45.0 * i - 21, 45.0 * i - 2.25, 45.0 * i + 16.5}) {
      // For i = 2 the arc runs from 67.5 to 108 degrees, so the probes fall at 69, 87.75 and 106.5
      // degrees and the gap probe at 110.25.
      const Point p = onRing(ring, degrees, radius * scale);
      EXPECT_TRUE(isColour(host.pixel(p.x, p.y), colour)) << degrees << " degrees";
    }
    const Point gap = onRing(ring, 45.0 * i + 20.25, radius * scale);
    EXPECT_TRUE(isColour(host.pixel(gap.x, gap.y), kWhite)) << "gap after arc " << i;
  }
  // Not-visited arcs are thinner than completed ones (12.5 x 0.9 against 16).
  const Point outerRed = onRing(ring, 90 - 2.25, radius * 0.9 + 7);
  const Point outerGreen = onRing(ring, 135 - 2.25, radius + 7);
  EXPECT_TRUE(isColour(host.pixel(outerRed.x, outerRed.y), kWhite));
  EXPECT_TRUE(isColour(host.pixel(outerGreen.x, outerGreen.y), kGreen));
}

// A ring whose states the test changes.
struct RingHost {
  std::optional<StateHandle<std::vector<SegmentState>>>* handle;
  View body(Ctx& ctx) const {
    // Starts with eight not-visited segments; the handle is written back on every rebuild.
    auto states = ctx.state<std::vector<SegmentState>>("states", std::vector<SegmentState>(8, SegmentState::notVisited));
    *handle = states;
    return ProgressCircleView{states.binding()};
  }
};

TEST_F(FaceWidgets, RingChangesEaseInAndOutOverThreeTenths) {
  std::optional<StateHandle<std::vector<SegmentState>>> states;
  ScreenHost host(View(RingHost{&states}), {.size = Size{393, 852}, .insets = EdgeInsets{}});
  const Rect ring = host.find(byId("ProgressCircleView")).one().frame();
  auto next = states->get();
  next[2] = SegmentState::completed;
  // Only segment 2 changes, so its arc is the only one that animates.
  states->set(next);
  host.update();
  const double radius = 0.9 * 393 / 2;
  // Half way (0.15 s of an ease-in-out): scale 0.95, colour between red and green.
  host.advance(0.15);
  // Half way the scale is 0.95, between 0.9 and 1.0, so the probe follows the arc's radius as it
  // moves.
  const Point half = onRing(ring, 90 - 2.25, radius * 0.95);
  const ColorComponents mixed = host.pixel(half.x, half.y);
  EXPECT_FALSE(isColour(mixed, kRed));
  EXPECT_FALSE(isColour(mixed, kGreen));
  // Red's green channel is 0.231 and green's is 0.78, so a mix near half way falls between 0.35
  // and 0.65.
  EXPECT_GT(mixed.g, 0.35);
  EXPECT_LT(mixed.g, 0.65);
  host.advance(0.15);
  const Point done = onRing(ring, 90 - 2.25, radius);
  EXPECT_TRUE(isColour(host.pixel(done.x, done.y), kGreen));
}

// The colour drawn at point (x, y) at 10 pixels per point over nothing (straight alpha).
ColorComponents finePixel(const ScreenHost& host, double x, double y) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  // With a scale of 10 and an offset of -x, -y, the single pixel covers 0.1 by 0.1 points from (x,
  // y).
  cairo_scale(cr, 10, 10);
  cairo_translate(cr, -x, -y);
  host.draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // Bytes are read as blue, green, red, alpha; cairo stores premultiplied colour, so each channel
  // is divided by alpha.
  const unsigned char* p = cairo_image_surface_get_data(surface);
  const double a = p[3] / 255.0;
  ColorComponents c{0, 0, 0, a};
  // A fully transparent pixel keeps zero colour, avoiding division by zero.
  if (a > 0) c = {p[2] / 255.0 / a, p[1] / 255.0 / a, p[0] / 255.0 / a, a};
  cairo_surface_destroy(surface);
  return c;
}

TEST_F(FaceWidgets, TipRowsOutlineEachCellAndTheHeaderSpansNoColumns) {
  for (const auto style : {FaceTipsGrid::Style::intro, FaceTipsGrid::Style::retry}) {
    SCOPED_TRACE(static_cast<int>(style));
    ScreenHost host(View(FaceTipsGrid{"tips_header", style, 393}).padding(20),
                    {.size = Size{393, 852}, .insets = EdgeInsets{}});
    // On a 393 point screen a cell is 0.45 of the width, 176.85 points.
    const double cellWidth = 0.45 * 393;
    std::vector<Rect> cells;
    for (const char* key : {"tip_no_glasses", "tip_no_hat", "tip_no_mask", "tip_good_lighting"})
      cells.push_back(host.find(byId(key)).one().frame());
    for (const Rect& c : cells) {
      EXPECT_NEAR(c.size.width, cellWidth, 1e-9);
      if (style == FaceTipsGrid::Style::retry) {
        EXPECT_DOUBLE_EQ(c.size.height, 50);
      }
      const double midY = c.origin.y + c.size.height / 2, midX = c.origin.x + c.size.width / 2;
      // Each probe covers 0.1 point; the stroke lies inside the cell, 0.4 wide.
      EXPECT_TRUE(isColour(finePixel(host, c.origin.x + 0.15, midY), kBorder)) << "left edge";
      EXPECT_TRUE(isColour(finePixel(host, c.origin.x + c.size.width - 0.25, midY), kBorder)) << "right edge";
      EXPECT_TRUE(isColour(finePixel(host, midX, c.origin.y + 0.15), kBorder)) << "top edge";
      EXPECT_TRUE(isColour(finePixel(host, midX, c.origin.y + c.size.height - 0.25), kBorder)) << "bottom edge";
      // A probe 0.45 in covers 0.45 to 0.55, just past the stroke, so it sees nothing drawn.
      EXPECT_EQ(finePixel(host, c.origin.x + 0.45, midY).a, 0) << "0.4 pt wide";
    }
    EXPECT_NEAR(cells[1].origin.x - cells[0].origin.x, cellWidth, 1e-9);
    const Rect header = host.find(byId("tipsHeader")).one().frame();
    EXPECT_LE(header.origin.x + header.size.width, cells[1].origin.x) << "the header stays in the first column";
    // The header has no outline, so a probe just inside its left edge stays transparent.
    EXPECT_EQ(finePixel(host, header.origin.x + 0.15, header.origin.y + header.size.height / 2).a, 0) << "no border";
    EXPECT_NEAR(host.find(byId("FaceTipsGrid")).one().frame().size.width, 2 * cellWidth, 1e-9);
  }
  // From 400 points on each cell is 180 wide.
  ScreenHost wide(View(FaceTipsGrid{"tips_header", FaceTipsGrid::Style::intro, 500}), {.size = Size{500, 852}});
  // At a width of 500 the cell width is 180 points rather than 0.45 of the screen.
  EXPECT_DOUBLE_EQ(wide.find(byId("tip_no_hat")).one().frame().size.width, 180);
}

TEST_F(FaceWidgets, GlowBorderNestsOneRadiusOneShadowPerLayer) {
  const Color colour = Color::rgb(0.1, 0.2, 0.3).opacity(0.8);
  // A negative count gives no shadows, as zero does.
  for (int layers : {0, 1, 10, -2}) {
    SCOPED_TRACE(layers);
    ScreenHost host(View(glowBorder(Text::verbatim("Glow"), colour, layers)).testId("glow"));
    size_t shadows = 0;
    // Walks from the text up to the root, collecting every shadow on the way, so the count covers
    // all nested layers.
    for (auto node = std::optional<NodeRef>(host.find(byText("Glow")).one()); node; node = node->parent()) {
      for (const Shadow& s : node->node().shadows) {
        ++shadows;
        EXPECT_EQ(s.color, colour);
        EXPECT_DOUBLE_EQ(s.radius, 1);
        EXPECT_DOUBLE_EQ(s.x, 0);
        EXPECT_DOUBLE_EQ(s.y, 0);
      }
    }
    // Each layer adds exactly one shadow of radius 1 with no offset.
    EXPECT_EQ(shadows, static_cast<size_t>(std::max(layers, 0)));
  }
}

TEST_F(FaceWidgets, PositioningGuideMapsExactDirectionsToTheirOwnAnimation) {
  EXPECT_EQ(FacePositioningView::gifName("Phone Up"), "phone_up");
  EXPECT_EQ(FacePositioningView::gifName("Phone Down"), "phone_down");
  EXPECT_EQ(FacePositioningView::gifName("Face Up"), "face_up");
  EXPECT_EQ(FacePositioningView::gifName("Face Down"), "face_down");
  // Only exact spellings map; case changes, extra spaces and other directions yield no animation.
  for (const char* other : {"", "phone up", "FACE DOWN", " Face Up", "Face Up ", "Left"})
    EXPECT_FALSE(FacePositioningView::gifName(other)) << other;

  for (const char* direction : {"Phone Up", "Face Down"}) {
    ScreenHost host(View(FacePositioningView{direction}));
    const auto guide = host.find(byId("faceGuide")).one();
    EXPECT_DOUBLE_EQ(guide.frame().size.width, 300);
    EXPECT_DOUBLE_EQ(guide.frame().size.height, 300);
  }
  // A direction with no animation lays out no guide; the red strip gives the stack content when
  // the guide is absent.
  ScreenHost none(VStack({.spacing = 0}, {View(FacePositioningView{"face up"}), View(Color::red()).frame({.height = 10})}));
  EXPECT_EQ(none.find(byId("faceGuide")).count(), 0u);
}

// Shows a guide for a direction the test changes.
struct GuideHost {
  std::optional<StateHandle<std::string>>* handle;
  View body(Ctx& ctx) const {
    auto direction = ctx.state<std::string>("direction", "Phone Up");
    *handle = direction;
    return FacePositioningView{direction.get()};
  }
};

TEST_F(FaceWidgets, PositioningGuideLoadsTheNewAnimationWhenTheDirectionChanges) {
  std::optional<StateHandle<std::string>> direction;
  // Decoding is sent to the main queue, so runUntilIdle finishes it.
  platform::Services::current().setGlobalQueue(platform::Services::current().mainQueue());  // decode in runUntilIdle
  ScreenHost host(View(GuideHost{&direction}));
  host.runUntilIdle();
  const ImageView* first = &imageView(host);
  ASSERT_EQ(first->animationImages.size(), 24u);
  // Each guide animation has 24 frames at 0.03 s each, 0.72 s in all.
  EXPECT_NEAR(first->animationDuration, 24 * 0.03, 1e-9);
  direction->set("Face Down");
  host.update();
  host.runUntilIdle();
  const ImageView& second = imageView(host);
  // A new direction must build a new image view rather than reuse the old one.
  EXPECT_NE(first, &second) << "a new view for the new animation";
  EXPECT_EQ(second.animationImages.size(), 24u);
  // An empty direction has no animation, so the guide is removed.
  direction->set("");
  host.update();
  EXPECT_EQ(host.find(byId("faceGuide")).count(), 0u);
}

TEST_F(FaceWidgets, MissingOrCorruptGuideShowsNothingAndTheScreenCarriesOn) {
  testing::TemporaryFolder bundle;
  std::filesystem::create_directories(bundle.path() / "Assets" / "Data");
  // A file with a GIF header but no real image data, in a bundle that has no face_up animation at
  // all.
  std::ofstream(bundle.path() / "Assets" / "Data" / "phone_up.gif") << "GIF89a not really";
  platform::Services::current().setKitBundle(std::make_shared<const platform::Bundle>(bundle.path(), nlohmann::json::object()));
  for (const char* direction : {"Phone Up", "Face Up"}) {
    SCOPED_TRACE(direction);
    ScreenHost host(View(Color::white()).overlay(View(FacePositioningView{direction})).ignoresSafeArea(),
                    {.size = Size{393, 852}, .insets = EdgeInsets{}});
    host.runUntilIdle();
    host.advance(1);
    EXPECT_TRUE(imageView(host).animationImages.empty());
    const Rect guide = host.find(byId("faceGuide")).one().frame();
    // The 300 point guide draws nothing, so its centre at 150, 150 shows the white behind it.
    EXPECT_TRUE(isColour(host.pixel(guide.origin.x + 150, guide.origin.y + 150), kWhite));
  }
}

// The intro's art is in its first frame, as a picture of the kit's own bundle is, also
// while the kit's workers are busy: it does not wait for the global queue.
TEST_F(FaceWidgets, TheIntroShowsItsArtFromItsFirstFrame) {
  auto& current = platform::Services::current();
  // Work sent to this queue never runs, so any art that appears must have loaded without it.
  current.setGlobalQueue(platform::RunLoopQueue::create("busy", current.clock()));  // nothing queued there runs
  ScreenHost intro(View(FaceScanIntroView{nullptr, nullptr}), {.size = Size{393, 852}});
  const ImageView& art = imageView(intro);
  ASSERT_FALSE(art.animationImages.empty());
  // Intro frames last 0.02 s each.
  EXPECT_NEAR(art.animationDuration, double(art.animationImages.size()) * 0.02, 1e-9);
  const Rect box = intro.find(byId("faceRotation")).one().frame();
  int drawn = 0;
  const ColorComponents corner = intro.pixel(box.origin.x + 1, box.origin.y + 1);
  // Samples 19 points across the art box's middle row and counts those that differ from a corner
  // pixel by more than 0.2 in summed channels.
  for (int i = 1; i < 20; ++i) {
    const ColorComponents c = intro.pixel(box.origin.x + box.size.width * i / 20, box.origin.y + box.size.height / 2);
    drawn += std::abs(c.r - corner.r) + std::abs(c.g - corner.g) + std::abs(c.b - corner.b) > 0.2;
  }
  EXPECT_GE(drawn, 3) << "the art box shows little but its background";
}

TEST_F(FaceWidgets, IntroAndRetryReportTapsOnlyToTheirCallbacks) {
  int completes = 0, backs = 0, retries = 0;
  {
    ScreenHost intro(View(FaceScanIntroView{[&] { ++completes; }, [&] { ++backs; }}), {.size = Size{393, 852}});
    // Each tap must reach only its own callback, once.
    intro.tap(intro.find(byText("Next")).one());
    intro.tap(intro.find(byId("backButton")).one());
    EXPECT_EQ(intro.find(byId("faceRotation")).count(), 1u);
    EXPECT_EQ(intro.find(byText("Let's scan your face")).count(), 1u);
    EXPECT_EQ(intro.find(byText("For the best result:")).count(), 1u);
    const Rect column = intro.find(byId("faceScreenColumn")).one().frame();
    // The column is at most 90% of the screen's width, and the art at most 30% of its height.
    EXPECT_LE(column.size.width, 393 * 0.9 + 1e-9);
    EXPECT_LE(intro.find(byId("faceRotation")).one().frame().size.height, 852 * 0.3 + 1e-9);
  }
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(backs, 1);
  {
    ScreenHost retry(View(FaceScanRetryView{[&] { ++retries; }, [&] { ++backs; }}), {.size = Size{393, 852}});
    retry.tap(retry.find(byText("Try Again")).one());
    retry.tap(retry.find(byId("backButton")).one());
    const Rect error = retry.find(byId("errorImage")).one().frame();
    // The error image is at most 30% of the width, capped at 120 points: 117.9 on this screen.
    EXPECT_LE(error.size.width, std::min(393 * 0.3, 120.0) + 1e-9);
    EXPECT_LE(error.size.height, std::min(393 * 0.3, 120.0) + 1e-9);
    EXPECT_GT(error.size.width, 0);
    EXPECT_EQ(retry.find(byText("Before you try again:")).count(), 1u);
  }
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(backs, 2);
  // Absent callbacks: the taps do nothing and the screens stay.
  ScreenHost bare(View(FaceScanRetryView{nullptr, nullptr}), {.size = Size{393, 852}});
  // With no callbacks the taps are still handled, and the retry screen stays shown.
  EXPECT_TRUE(bare.tap(bare.find(byText("Try Again")).one()).handled);
  EXPECT_TRUE(bare.tap(bare.find(byId("backButton")).one()).handled);
  EXPECT_EQ(bare.find(byId("errorImage")).count(), 1u);
}

}  // namespace
}  // namespace Quellora
