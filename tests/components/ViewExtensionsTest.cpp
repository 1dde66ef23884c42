/*
 * Tests view helpers: hiding the navigation bar, a global title colour, the swipe-back rule, an
 * orientation detector and image-view sizing and tinting. Each test builds views in a ScreenHost,
 * then checks what it finds there: element counts, frames, text, colours or pixels. The title
 * colour is process-wide state read when a bar is built, so the test that sets it also clears it.
 * The orientation test drives the device provider of the current services and lets the host run
 * until idle after each change before it reads the label.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "components/DetectOrientation.h"
#include "components/ImageViewHelpers.h"
#include "components/NavigationBarExtensions.h"
#include "platform/Services.h"
#include "platform/device/DeviceOrientationProvider.h"
#include "platform/imaging/PixelStore.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/HostedView.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using namespace Quellora::platform::ui;
using platform::DeviceOrientation;

namespace {
// Exists only to hold a TestServices for each test; the tests that reach
// platform::Services::current() rely on it.
class ViewExtensions : public ::testing::Test {
 protected:
  Quellora::testing::TestServices services;
};

// cv::Mat takes rows first, so height comes before width; every pixel gets the same four-channel
// value with full alpha.
platform::imaging::Image solid(int width, int height) {
  return platform::imaging::Image(platform::imaging::makeBitmap(cv::Mat(height, width, CV_8UC4, cv::Scalar(0, 0, 255, 255))));
}

// Shows the orientation it follows while `attached` holds.
struct OrientationOwner {
  // Points at an optional owned by the test, so the test can flip the view's "attached" state from
  // outside.
  std::optional<StateHandle<bool>>* attached;
  // The detector sits in the tree only while "attached" is true; otherwise the same label is shown
  // without it.
  View body(Ctx& ctx) const {
    // Starts at unknown and changes only through the binding handed to detectOrientation.
    auto orientation = ctx.state<DeviceOrientation>("orientation", DeviceOrientation::unknown);
    auto shown = ctx.state<bool>("attached", true);
    *attached = shown;
    View label = Text::verbatim("orientation " + std::to_string(static_cast<int>(orientation.get())));
    // With `shown` false the detector leaves the tree, so device changes after that have nowhere
    // to write.
    return If(shown.get(), detectOrientation(label, orientation.binding()), label);
  }
};
}  // namespace

TEST_F(ViewExtensions, HiddenBarTakesNoSpaceAndTitleColourReachesLaterBars) {
  // Every page gets a trailing "Done" toolbar item inside a NavigationStack, so a bar exists
  // unless it is hidden.
  auto page = [](View content) { return NavigationStack(content.toolbar({{ToolbarItem::Placement::trailing, Text::verbatim("Done")}})); };
  ScreenHost shown(page(View(Color::red()).testId("content").navigationTitle("Scan")));
  EXPECT_EQ(shown.find(byKind("NavigationBar")).count(), 1u);

  ScreenHost hidden(page(hideNavigationBar(View(Color::red()).testId("content"))));
  EXPECT_EQ(hidden.find(byKind("NavigationBar")).count(), 0u);
  // With no bar, the content's frame starts at y = 59.
  EXPECT_DOUBLE_EQ(hidden.find(byId("content")).one().frame().origin.y, 59);

  const Color titleGreen = Color::rgb(0.1, 0.6, 0.2);
  // The call sets the process-wide title colour as a side effect; the view comes back unchanged,
  // as `same`.
  View same = navigationBarTitleTextColor(View(Color::red()), titleGreen);
  EXPECT_EQ(navigationBarTitleColor(), titleGreen);
  ScreenHost later(page(same.navigationTitle("Scan")));
  EXPECT_EQ(later.find(byText("Scan")).one().foreground(), titleGreen);
  // The colour is read when a bar is built, so a host built earlier keeps its old title colour.
  EXPECT_NE(shown.find(byText("Scan")).one().foreground(), titleGreen);  // built before the call
  // Clears the global colour so later tests start without it.
  setNavigationBarTitleColor(std::nullopt);
}

// Zero and one screen both refuse the gesture; two or more allow it.
TEST(NavigationSwipeBack, BeginsOnlyWithMoreThanOneScreen) {
  for (auto [screens, begins] : {std::pair{size_t{0}, false}, std::pair{size_t{1}, false}, std::pair{size_t{2}, true},
                                 std::pair{size_t{7}, true}}) {
    // The screen count is streamed so a failing pair names itself.
    EXPECT_EQ(navigationSwipeBackShouldBegin(screens), begins) << screens;
  }
}

TEST_F(ViewExtensions, DetectOrientationWritesOnlyOnChangesWhileAttached) {
  // The test drives this provider directly; the detector hears its changes.
  auto device = platform::Services::current().deviceOrientation();
  std::optional<StateHandle<bool>> attached;
  ScreenHost host(View(OrientationOwner{&attached}));
  // Lets attachment effects run before the first check.
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("orientation 0")).count(), 1u);  // attaching writes nothing, though the device is upright

  device->setOrientation(DeviceOrientation::landscapeLeft);
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("orientation 3")).count(), 1u);
  device->setOrientation(DeviceOrientation::portraitUpsideDown);
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("orientation 2")).count(), 1u);

  // Hiding goes through the state handle captured by OrientationOwner.
  attached->set(false);
  // The re-render must happen before the next device change, or the detector would still be
  // attached when faceUp arrives.
  host.update();
  device->setOrientation(DeviceOrientation::faceUp);
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("orientation 2")).count(), 1u);  // detached: no more writes
}

TEST_F(ViewExtensions, ImageViewHelpersThemeAndCentre) {
  struct Case {
    int width, height;
    Size box;
  };
  // Each image fits inside 200 x 100 at its own aspect ratio: 400x400 is held by the height
  // (100x100), 400x100 by the width (200x50), 100x400 by the height (25x100).
  for (const Case& c : {Case{400, 400, {100, 100}}, Case{400, 100, {200, 50}}, Case{100, 400, {25, 100}}}) {
    ImageView view(solid(c.width, c.height));
    centerWithProportionalSize(view, 200, 100);
    EXPECT_EQ(view.centeredSize, c.box) << c.width << "x" << c.height;
  }
  // With no image there is nothing to size or theme, so the size stays unset and the tint is left
  // alone.
  ImageView empty;
  centerWithProportionalSize(empty, 200, 100);
  EXPECT_EQ(empty.centeredSize, std::nullopt);
  applyIconTheme(empty, Color::red());
  EXPECT_FALSE(empty.templateRendering);
  EXPECT_EQ(empty.tintColor, std::nullopt);

  // Hosted in a 100 x 100 area, a themed 20 x 20 box: red at the centre, nothing at the edge.
  std::shared_ptr<ImageView> made;
  RepresentableSpec spec;
  // The view is made here and kept in `made`, so the test can inspect it after hosting.
  spec.make = [&](const RepresentableContext&) {
    made = std::make_shared<ImageView>(solid(8, 8));
    applyIconTheme(*made, Color::red());
    // Centred in the 100 x 100 area, a 20 x 20 box spans 40 to 60 on each axis, so x + 50 lies
    // inside it and x + 30 outside.
    centerInSuperview(*made, 20, 20);
    return std::static_pointer_cast<HostedView>(made);
  };
  ScreenHost host(View(Color::white()).overlay(Representable(std::move(spec)).frame({.width = 100, .height = 100}).testId("hosted")));
  EXPECT_TRUE(made->templateRendering);
  EXPECT_EQ(made->tintColor, Color::red());
  const Rect area = host.find(byId("hosted")).one().frame();
  // Points are taken relative to the hosted area's origin, not the screen's.
  const auto centre = host.pixel(area.origin.x + 50, area.origin.y + 50);
  EXPECT_GT(centre.r, 0.9);
  EXPECT_LT(centre.b, 0.3);  // tinted, not the picture's own blue
  EXPECT_GT(host.pixel(area.origin.x + 30, area.origin.y + 50).b, 0.9);  // outside the box: the white behind
  EXPECT_GT(host.pixel(area.origin.x + 30, area.origin.y + 50).g, 0.9);
}
