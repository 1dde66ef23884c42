/*
 * Tests for hosting imperative views and layers inside the declarative view tree, and for the
 * cairo drawing of those layers. Representable specs built by countingSpec record every
 * coordinator, make, update and dismantle call in a Counts, so tests can check how often the host
 * calls each one as state changes. ScreenHost builds and lays out a view, runUntilIdle and advance
 * move it on, and find returns nodes whose frames and pixels are checked. Layer tests draw
 * straight onto cairo image surfaces and read pixels back with pixelAt, while pictureOf and
 * solidImage turn drawn surfaces into decoded images used as contents.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/imaging/ImageCodec.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/HostedView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayerDrawing.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "testing/support/LogCapture.h"
#include "testing/support/TestServices.h"

using namespace Quellora::platform;
using namespace Quellora::platform::ui;

namespace {
class Hosting : public ::testing::Test {
 protected:
  // Each Hosting test owns its own TestServices, set up before the test body and torn down after
  // it.
  Quellora::testing::TestServices services;
};

// One counter per Representable callback; lastSeen lets a test check which value the latest update
// was built with, and starts at -1 so an update that never ran shows.
struct Counts {
  int coordinators = 0, makes = 0, updates = 0, dismantles = 0;
  int lastSeen = -1;  // the value the last update saw
};

// A hosted view with a fixed intrinsic size of 120 x 60, which the host uses as the node's frame;
// shown records the value the update callback last wrote.
class Preview final : public HostedView {
 public:
  std::optional<Size> intrinsicSize() const override { return Size{120, 60}; }
  int shown = 0;
};

// Builds a spec whose four callbacks are, in order, the coordinator maker, make, update and
// dismantle. The coordinator is a shared int 7, and make and dismantle check they were handed that
// same coordinator. With failing set, make throws "no camera" after counting, so a test can see
// how the host handles a throwing make.
RepresentableSpec countingSpec(Counts* counts, int value, bool failing = false) {
  return {
      [counts] {
        ++counts->coordinators;
        return std::make_shared<int>(7);
      },
      [counts, failing](const RepresentableContext& context) -> std::shared_ptr<HostedView> {
        ++counts->makes;
        EXPECT_EQ(*std::static_pointer_cast<int>(context.coordinator), 7);
        if (failing) throw std::runtime_error("no camera");
        return std::make_shared<Preview>();
      },
      [counts, value](HostedView& view, const RepresentableContext&) {
        ++counts->updates;
        // The downcast holds because make here only ever returns a Preview.
        static_cast<Preview&>(view).shown = value;
        counts->lastSeen = value;
      },
      [counts](HostedView&, const std::shared_ptr<void>& coordinator) {
        ++counts->dismantles;
        EXPECT_EQ(*std::static_pointer_cast<int>(coordinator), 7);
      },
  };
}

// A stateful screen whose body hands its state handles back through out-pointers, so the test can
// set them from outside and drive rebuilds; the Representable sits inside If, so setting shown to
// false removes it and setting it true again gives it a new identity.
struct Screen {
  Counts* counts;
  std::optional<StateHandle<int>>* value;
  std::optional<StateHandle<bool>>* shown;
  View body(Ctx& ctx) const {
    auto v = ctx.state<int>("value", 0);
    auto on = ctx.state<bool>("shown", true);
    *value = v;
    *shown = on;
    // The update callback captures the current value, so each body rebuild passes the latest
    // number to the hosted view.
    return VStack({Text::verbatim("value " + std::to_string(v.get())),
                   If(on.get(), Representable(countingSpec(counts, v.get())).testId("preview"))});
  }
};

// A drawn surface as a decoded picture; the surface is destroyed.
imaging::Image pictureOf(cairo_surface_t* surface) {
  std::vector<uint8_t> png;
  // cairo writes the PNG in chunks through the callback, each appended to the vector passed as the
  // closure.
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  // The surface is destroyed here, so callers must not use it afterwards.
  cairo_surface_destroy(surface);
  return *imaging::ImageCodec::decode(png);
}

imaging::Image solidImage(int width, int height, double alpha) {
  // Paints every pixel black at the given alpha; solidImage(8, 8, 1) is an opaque 8 x 8 black
  // square, used below as a template picture.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 0, 0, 0, alpha);
  cairo_paint(cr);
  cairo_destroy(cr);
  return pictureOf(surface);
}

TimePoint at(double seconds) {
  // Seconds after the clock's epoch as a TimePoint; at(10.5) is 10.5 s after it, converted through
  // double seconds so fractions survive.
  return TimePoint() + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

// The premultiplied ARGB of a pixel as four 0...255 numbers (a, r, g, b).
std::array<int, 4> pixelAt(cairo_surface_t* surface, int x, int y) {
  // Flush so any drawing cairo still holds reaches the memory read below.
  cairo_surface_flush(surface);
  // Rows may be padded, so the row start uses the surface's stride rather than 4 * width.
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  uint32_t argb;
  std::memcpy(&argb, row + 4 * x, 4);
  // CAIRO_FORMAT_ARGB32 keeps each pixel as one native-endian 32-bit word, so shifting the copied
  // word gives a, r, g, b whatever the byte order.
  return {int(argb >> 24), int((argb >> 16) & 255), int((argb >> 8) & 255), int(argb & 255)};
}
}  // namespace

TEST_F(Hosting, MakeOncePerIdentityUpdateEachBodyDismantleOnRemoval) {
  Counts counts;
  std::optional<StateHandle<int>> value;
  std::optional<StateHandle<bool>> shown;
  ScreenHost host(Screen{&counts, &value, &shown});
  EXPECT_EQ(host.find(byId("preview")).one().frame().size.width, 120);  // the intrinsic size
  // Three state changes, each followed by runUntilIdle so the body is rebuilt before the next.
  for (int i = 1; i <= 3; ++i) {
    value->set(i);
    host.runUntilIdle();
  }
  EXPECT_EQ(counts.coordinators, 1);
  EXPECT_EQ(counts.makes, 1);
  EXPECT_EQ(counts.updates, 4);  // the first build and three redraws
  EXPECT_EQ(counts.lastSeen, 3);
  EXPECT_EQ(counts.dismantles, 0);

  // Hiding the preview removes its node, so dismantle runs once, with the original coordinator.
  shown->set(false);
  host.runUntilIdle();
  EXPECT_EQ(counts.dismantles, 1);
  EXPECT_EQ(host.find(byId("preview")).count(), 0u);
  value->set(4);  // gone: no more updates
  host.runUntilIdle();
  EXPECT_EQ(counts.updates, 4);

  shown->set(true);  // a new identity: made again
  host.runUntilIdle();
  // Remaking also creates a second coordinator, and the new view's first update sees the value 4
  // set while it was hidden.
  EXPECT_EQ(counts.makes, 2);
  EXPECT_EQ(counts.coordinators, 2);
  EXPECT_EQ(counts.lastSeen, 4);
}

TEST_F(Hosting, AMakeThatThrowsShowsAnEmptyNodeAndIsLogged) {
  Quellora::testing::LogCapture logs;
  Counts counts;
  // make throws during the first build, so the Representable lays out as an empty node while the
  // Text below still builds.
  ScreenHost host(VStack({Representable(countingSpec(&counts, 1, true)).testId("broken"), Text::verbatim("below")}));
  const NodeRef broken = host.find(byId("broken")).one();
  EXPECT_EQ(broken.frame().size.width, 0);
  EXPECT_EQ(broken.frame().size.height, 0);
  // With no view made, update is never called.
  EXPECT_EQ(counts.updates, 0);
  const auto lines = logs.messages("ui");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no camera"), std::string::npos);
  // A further update pass for the same identity does not call make again.
  host.update();
  EXPECT_EQ(counts.makes, 1);  // not retried for the same identity
}

TEST_F(Hosting, ImageViewFrameIndicesAtSetTimes) {
  ImageView view;
  view.animationImages.assign(4, imaging::Image());
  view.animationDuration = 2;  // 0.5 s a frame
  // Before startAnimating there is no frame index at all.
  EXPECT_FALSE(view.frameIndex(at(0)));
  view.startAnimating(at(10));
  struct Case {
    double t;
    size_t frame;
  };
  // Worked cases with the start at 10 s and 0.5 s a frame: a time before the start gives frame 0;
  // 11.2 s is 1.2 s in, 2.4 frames, so frame 2; 13.75 s is 7.5 frames in, and 7 mod 4 gives 3;
  // 110.25 s is 200.5 frames in, and 200 mod 4 gives 0, so the frames wrap.
  for (const Case& c : {Case{9, 0}, Case{10, 0}, Case{10.49, 0}, Case{10.5, 1}, Case{11.2, 2}, Case{11.99, 3},
                        Case{12, 0}, Case{13.75, 3}, Case{110.25, 0}}) {
    EXPECT_EQ(view.frameIndex(at(c.t)), c.frame) << c.t;
  }
  ImageView even;
  even.animationImages.assign(3, imaging::Image());
  even.startAnimating(at(0));
  EXPECT_EQ(even.frameIndex(at(0.05)), 1u);  // 1/30 s a frame by default
  even.stopAnimating();
  // stopAnimating clears the index again, as before the start.
  EXPECT_FALSE(even.frameIndex(at(0.05)));
}

TEST_F(Hosting, ImageViewTakesTheEnclosingTintAndDrawsATemplateInIt) {
  std::shared_ptr<ImageView> made;
  auto icon = [&made] {
    // The spec has only a make callback; coordinator, update and dismantle are null. make keeps
    // the view in made so the test can reach it after hosting.
    return Representable({nullptr, [&made](const RepresentableContext&) {
                            made = std::make_shared<ImageView>(solidImage(8, 8, 1));
                            made->templateRendering = true;
                            return made;
                          }, nullptr, nullptr});
  };
  // The tint is set on the enclosing stack, not on the image view, so effectiveTint must come from
  // the hosting context.
  ScreenHost host(VStack({icon()}).tint(Color::red()));
  ASSERT_TRUE(made);
  EXPECT_EQ(host.find(byKind("Hosted")).one().frame().size.width, 8);
  // With no tintColor of its own the view takes the enclosing red; its own tintColor overrides
  // that, and resetting it falls back to the enclosing one.
  EXPECT_EQ(made->effectiveTint(), Color::red());
  made->tintColor = Color::blue();
  EXPECT_EQ(made->effectiveTint(), Color::blue());
  made->tintColor.reset();

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cairo_t* cr = cairo_create(surface);
  // The 8 x 8 opaque template is drawn into the rect at (4, 4), covering pixels 4 to 11 on each
  // axis of the 16 x 16 surface.
  made->draw(cr, {{4, 4}, {8, 8}}, at(0));
  cairo_destroy(cr);
  // Pixel (8, 8) lies inside the rect: full alpha, full red and little blue show the black picture
  // was recoloured by the tint.
  const auto inside = pixelAt(surface, 8, 8);
  EXPECT_EQ(inside[0], 255);
  EXPECT_EQ(inside[1], 255);  // red
  EXPECT_LT(inside[3], 60);
  EXPECT_EQ(pixelAt(surface, 1, 1)[0], 0);  // outside the rect
  cairo_surface_destroy(surface);
}

TEST(LayerTree, FramesAnchorsAndDrawing) {
  auto root = std::make_shared<Layer>();
  root->setFrame({{0, 0}, {100, 100}});
  root->backgroundColor = Color::white();
  auto bar = std::make_shared<ShapeLayer>();
  bar->name = "bar";
  // With the anchor at the top-left corner, position equals the frame's origin, here (10, 40).
  bar->anchorPoint = {0, 0};
  bar->setFrame({{10, 40}, {80, 20}});
  EXPECT_EQ(bar->position.x, 10);
  bar->path.addRect({{0, 0}, {80, 20}});
  bar->fillColor = Color::rgb(0, 0, 1);
  auto turned = std::make_shared<Layer>();
  turned->name = "turned";
  turned->setFrame({{40, 0}, {20, 10}});  // centred at (50, 5)
  // A quarter turn about the layer's centre, its default anchor.
  turned->zRotation = M_PI / 2;
  turned->backgroundColor = Color::rgb(0, 1, 0);
  root->addSublayer(bar);
  root->addSublayer(turned);
  EXPECT_EQ(root->find("bar"), bar);
  // Worked: the top-left corner is (-10, -5) from the centre; a quarter turn maps (x, y) to (-y,
  // x), giving (5, -10), and adding the position (50, 5) gives (55, -5).
  const Point corner = turned->toSuperlayer({0, 0});  // the top-left corner turns to the top right
  EXPECT_NEAR(corner.x, 55, 1e-9);
  EXPECT_NEAR(corner.y, -5, 1e-9);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
  cairo_t* cr = cairo_create(surface);
  drawLayer(cr, *root);
  // The bar fills x 10 to 90 and y 40 to 60, so (50, 50) is opaque blue in premultiplied a, r, g,
  // b.
  EXPECT_EQ(pixelAt(surface, 50, 50), (std::array<int, 4>{255, 0, 0, 255}));   // the bar
  // The turned layer now spans x 45 to 55 and y -5 to 15, so (50, 12) is green and (42, 5), left
  // of it, shows the white root.
  EXPECT_EQ(pixelAt(surface, 50, 12), (std::array<int, 4>{255, 0, 255, 0}));   // turned upright: 10 wide, 20 tall
  EXPECT_EQ(pixelAt(surface, 42, 5), (std::array<int, 4>{255, 255, 255, 255}));  // outside the turned layer
  // Removing the bar detaches it from root, so find no longer reaches it.
  bar->removeFromSuperlayer();
  EXPECT_EQ(root->sublayers().size(), 1u);
  EXPECT_FALSE(root->find("bar"));

  // A text layer draws its fill over a blurred shadow offset below it.
  auto label = std::make_shared<TextLayer>();
  label->setFrame({{0, 60}, {100, 30}});
  label->text = "MM";
  label->font = Font::system(24, FontWeight::black);
  label->foregroundColor = Color::rgb(1, 0, 0);
  label->shadow = LayerShadow{Color::black(), 4, {0, 6}};
  root->addSublayer(label);
  // The surface is painted white again before the second draw, so the counts below see only this
  // drawing.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  drawLayer(cr, *root);
  cairo_destroy(cr);
  // Counts pixels in the label's rows: red ones are the glyph fill, and shaded ones are grays
  // whose r and g are close with r between 20 and 200, as the black shadow blurred over white
  // gives.
  int red = 0, shaded = 0;
  for (int y = 60; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const auto p = pixelAt(surface, x, y);
      if (p[1] > 200 && p[2] < 60 && p[3] < 60) ++red;
      if (p[1] < 200 && p[1] > 20 && std::abs(p[1] - p[2]) < 8) ++shaded;  // gray: the blurred edge
    }
  }
  EXPECT_GT(red, 50);
  EXPECT_GT(shaded, 20);
  cairo_surface_destroy(surface);
}

namespace {
// The ink a text layer leaves on a clear surface: the alpha summed inside and
// outside the layer's turned bounds (a 1-point margin for antialiasing).
struct Ink {
  // Summed alpha in units of fully opaque pixels; two half-transparent pixels add 1.
  double inside = 0, outside = 0;
};

Ink inkOf(const TextLayer& layer, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  drawLayer(cr, layer);
  cairo_destroy(cr);
  Ink ink;
  // Cosine and sine of the negative turn, to undo the layer's rotation.
  const double c = std::cos(-layer.zRotation), s = std::sin(-layer.zRotation);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double alpha = pixelAt(surface, x, y)[0] / 255.0;
      // Clear pixels add nothing, so they are skipped.
      if (alpha == 0) continue;
      // Back into the layer's own space, about its anchor.
      const double dx = x + 0.5 - layer.position.x, dy = y + 0.5 - layer.position.y;
      // u and v rotate the pixel centre's offset from position back by the turn and shift it by
      // the anchor's share of the bounds, so (0, 0) is the layer's top-left corner; with a centre
      // anchor, a pixel at the position maps to the middle of the bounds.
      const double u = c * dx - s * dy + layer.anchorPoint.x * layer.bounds.size.width;
      const double v = s * dx + c * dy + layer.anchorPoint.y * layer.bounds.size.height;
      // A 1-point margin on every side lets antialiased edge pixels count as inside.
      const bool in = u >= -1 && v >= -1 && u <= layer.bounds.size.width + 1 && v <= layer.bounds.size.height + 1;
      (in ? ink.inside : ink.outside) += alpha;
    }
  }
  cairo_surface_destroy(surface);
  return ink;
}
}  // namespace

TEST_F(Hosting, ATextLayerWrapsAtItsWidthAndKeepsEveryCharacterInside) {
  const std::string hint = "Position the text at the bottom of the passport in the yellow box";
  // The passport preview's hint: 600 x 200, turned a quarter about its centre, bold at 1.3 x 22.
  auto shown = [&](double width, double turn, TextLayer::Alignment alignment) {
    auto layer = std::make_shared<TextLayer>();
    layer->setFrame({{0, 0}, {width, 200}});
    // The position is the layer's centre on the 800 x 900 surface, so the turned 600 x 200 layer
    // spans x 300 to 500 and y 150 to 750 and fits on it.
    layer->position = {400, 450};
    layer->zRotation = turn;
    layer->text = hint;
    layer->font = Font::system(28.6, FontWeight::bold);
    layer->foregroundColor = Color::rgb(1, 0.6, 0);
    layer->strokeColor = Color::rgb(0.38, 0.39, 0.42);
    layer->strokeWidth = 2;
    layer->alignment = alignment;
    return layer;
  };
  // Unwrapped in a layer wide enough for one line: all the ink the hint has.
  const Ink whole = inkOf(*shown(1400, 0, TextLayer::Alignment::center), 800, 900);
  // The reference must have real ink for the 3% comparison below to mean anything.
  ASSERT_GT(whole.inside, 1000);
  EXPECT_EQ(whole.outside, 0);
  for (auto alignment : {TextLayer::Alignment::leading, TextLayer::Alignment::center, TextLayer::Alignment::trailing}) {
    // Turned a quarter with a 600 width, the hint wraps onto several lines; for each alignment its
    // ink must stay inside and total within 3% of the one-line ink, so no character is clipped or
    // dropped.
    const Ink turned = inkOf(*shown(600, M_PI / 2, alignment), 800, 900);
    EXPECT_EQ(turned.outside, 0) << "nothing past the layer's bounds";
    EXPECT_NEAR(turned.inside, whole.inside, whole.inside * 0.03) << "every character drawn";
  }
  // A word longer than the width breaks inside the word rather than overflowing.
  auto narrow = shown(120, 0, TextLayer::Alignment::center);
  // A single 24-letter word at bold 28.6, wider than the 120-point layer.
  narrow->text = "Passportpassportpassport";
  const Ink broken = inkOf(*narrow, 800, 900);
  EXPECT_EQ(broken.outside, 0);
  // Enough ink stays inside to show the word is drawn, broken over lines, rather than dropped.
  EXPECT_GT(broken.inside, 300);
}

TEST(LayerTree, ImageLayersShowTheirPictureTurnedByItsOrientation) {
  // 40 x 20 stored pixels: the left half red, the right half blue.
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
  cairo_t* paint = cairo_create(picture);
  cairo_set_source_rgb(paint, 1, 0, 0);
  cairo_rectangle(paint, 0, 0, 20, 20);
  cairo_fill(paint);
  cairo_set_source_rgb(paint, 0, 0, 1);
  cairo_rectangle(paint, 20, 0, 20, 20);
  cairo_fill(paint);
  cairo_destroy(paint);
  const imaging::Image stored = pictureOf(picture);
  // Opaque red and blue as pixelAt returns them, in a, r, g, b order.
  const std::array<int, 4> red{255, 255, 0, 0}, blue{255, 0, 0, 255};

  struct Case {
    imaging::Orientation orientation;
    std::array<int, 4> top, bottom;  // of a 20 x 40 layer
  };
  // For each orientation the stored 40 x 20 picture, turned upright, is 20 x 40 and matches the
  // layer; each case gives the expected colour of its top and bottom halves, and leftMirrored
  // gives the same halves as right.
  for (const Case& c : {Case{imaging::Orientation::right, red, blue}, Case{imaging::Orientation::left, blue, red},
                        Case{imaging::Orientation::leftMirrored, red, blue}}) {
    auto layer = std::make_shared<ImageLayer>();
    layer->setFrame({{0, 0}, {20, 40}});
    // The same stored pixels at scale 1, tagged with the case's orientation.
    layer->contents = imaging::Image(*stored.bitmap(), 1, c.orientation);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 40);
    cairo_t* cr = cairo_create(surface);
    drawLayer(cr, *layer);
    cairo_destroy(cr);
    // Turned upright, the picture fits the layer exactly: no letterbox.
    EXPECT_EQ(pixelAt(surface, 10, 5), c.top) << static_cast<int>(c.orientation);
    EXPECT_EQ(pixelAt(surface, 10, 35), c.bottom) << static_cast<int>(c.orientation);
    // Pixel (1, 17), near the left edge and in the top half, must show the picture, so nothing is
    // letterboxed at the sides.
    EXPECT_EQ(pixelAt(surface, 1, 20 - 3), c.top) << static_cast<int>(c.orientation);
    cairo_surface_destroy(surface);
  }

  // Filling a square crops the turned picture's ends; fitting letterboxes its sides.
  for (const bool fills : {true, false}) {
    auto layer = std::make_shared<ImageLayer>();
    layer->setFrame({{0, 0}, {40, 40}});
    layer->fills = fills;
    layer->contents = imaging::Image(*stored.bitmap(), 1, imaging::Orientation::right);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
    cairo_t* cr = cairo_create(surface);
    drawLayer(cr, *layer);
    cairo_destroy(cr);
    // (2, 10) is red when filled and clear when fitted, as it lies left of the fitted picture's
    // columns.
    EXPECT_EQ(pixelAt(surface, 2, 10), fills ? red : (std::array<int, 4>{0, 0, 0, 0})) << fills;
    // (20, 30) falls in the picture's blue half either way.
    EXPECT_EQ(pixelAt(surface, 20, 30), blue) << fills;
    cairo_surface_destroy(surface);
  }
}

TEST_F(Hosting, HostedLayersDrawOnTheScreenAndGhostsFadeThere) {
  std::optional<StateHandle<bool>> shown;
  struct Camera {
    std::optional<StateHandle<bool>>* shown;
    View body(Ctx& ctx) const {
      auto on = ctx.state<bool>("on", true);
      *shown = on;
      // A plain hosted view whose layer is red with a blue 20 x 20 disc at (40, 40), so its centre
      // (50, 50) is blue and (10, 10) red.
      auto preview = Representable({nullptr, [](const RepresentableContext&) {
                                      auto view = std::make_shared<HostedView>();
                                      view->layer->backgroundColor = Color::rgb(1, 0, 0);
                                      auto dot = std::make_shared<ShapeLayer>();
                                      dot->setFrame({{40, 40}, {20, 20}});
                                      dot->path.addEllipse({{0, 0}, {20, 20}});
                                      dot->fillColor = Color::rgb(0, 0, 1);
                                      view->layer->addSublayer(dot);
                                      return view;
                                    }, nullptr, nullptr});
      // The preview sits in a 100 x 100 frame over white with an opacity transition, so removing
      // it under an animation leaves a fading ghost.
      return ZStack(Alignment::topLeading(),
                    {Color::white(), If(on.get(), preview.frame({.width = 100, .height = 100}).transition(Transition::opacity))})
          .ignoresSafeArea();
    }
  };
  ScreenHost host(Camera{&shown});
  EXPECT_EQ(host.pixel(50, 50), (ColorComponents{0, 0, 1, 1}));
  EXPECT_EQ(host.pixel(10, 10), (ColorComponents{1, 0, 0, 1}));
  // Hides it under a one-second linear animation; runUntilIdle applies the change, then advance
  // steps the clock.
  withAnimation(Animation::linear(1), [&] { shown->set(false); });
  host.runUntilIdle();
  host.advance(0.5);
  const ColorComponents half = host.pixel(10, 10);  // red at half over white
  // Halfway, red at half opacity over white gives (1, 0.5, 0.5).
  EXPECT_NEAR(half.r, 1, 0.02);
  EXPECT_NEAR(half.g, 0.5, 0.02);
  host.advance(0.5);
  // After the full second the ghost is gone and only white remains.
  EXPECT_EQ(host.pixel(10, 10), (ColorComponents{1, 1, 1, 1}));
}
