#include "customization/SDKAsyncImageView.h"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "CustomizationTestSupport.h"
#include "customization/ImageCache.h"
#include "customization/ImageOverrideManager.h"
#include "customization/ImagePreloader.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/ui/Nodes.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"

using namespace Quellora;
using namespace Quellora::platform::ui;
namespace fs = std::filesystem;

namespace {

class SDKAsyncImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    Quellora::testing::resetImageLayer();
  }
  // Runs main-queue work as it arrives until `query` finds a node.
  bool waitFor(ScreenHost& host, const Query& query) {
    for (int round = 0; round < 1000; ++round) {
      host.runUntilIdle();
      if (host.find(query).count() > 0) return true;
      int items = 0;  // waits for the next main-queue item
      services.mainQueue().runUntil([&items] { return items++ > 0; });
    }
    return false;
  }
  Quellora::testing::TestServices services;
};

TEST_F(SDKAsyncImageViewTest, ShowsLoadingThenTheImageOrTheBrokenImageSign) {
  const fs::path logo = services.home() / "Assets" / "logo_ios.png";
  fs::create_directories(logo.parent_path());
  const Bytes png = *platform::imaging::ImageCodec::encodePNG(Quellora::testing::solidImage(12, 6));
  std::ofstream(logo, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

  ScreenHost host(SDKAsyncImageView::brandLogo(30));
  EXPECT_EQ(host.find(byKind("ProgressView")).count(), 1u);  // loading
  ASSERT_TRUE(waitFor(host, byKind("Image")));
  EXPECT_EQ(host.find(byKind("ProgressView")).count(), 0u);
  EXPECT_EQ(host.find(byKind("Image")).one().frame().size.height, 30);

  ScreenHost failing(SDKAsyncImageView::stateIdBackOverlay());  // the host has no default image for it
  EXPECT_EQ(failing.find(byKind("ProgressView")).count(), 1u);
  ASSERT_TRUE(waitFor(failing, byId("broken-image")));
  EXPECT_EQ(failing.find(byKind("ProgressView")).count(), 0u);

  SDKAsyncImageView withErrorView;
  withErrorView.imageKey = "done_icon";
  withErrorView.errorView = [](const ImageLoadingError& error) { return Text::verbatim(error.errorDescription()); };
  ScreenHost custom(withErrorView);
  ASSERT_TRUE(waitFor(custom, byText("Asset not found: done_icon")));
}

TEST_F(SDKAsyncImageViewTest, FrameAndContinuousCornerClip) {
  SDKAsyncImageView view;
  view.imageKey = "done_icon";
  ScreenHost clipped(view.cornerRadius(10));
  const auto& clip = clipped.find(byKind("ProgressView")).one().node().clipShape;
  ASSERT_TRUE(clip);
  const auto* shape = dynamic_cast<const ShapeNode*>(clip.get());
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->cornerStyle, CornerStyle::continuous);
  EXPECT_EQ(shape->cornerRadii, (std::array<double, 4>{10, 10, 10, 10}));

  ScreenHost framed(view.frame(40, std::nullopt));
  const auto placeholder = framed.find(byKind("ProgressView")).one();
  const auto frame = placeholder.parent()->frame();
  EXPECT_EQ(frame.size.width, 40);
  EXPECT_EQ(frame.size.height, placeholder.frame().size.height);  // the content's own height
  EXPECT_DOUBLE_EQ(placeholder.frame().origin.x + placeholder.frame().size.width / 2, frame.origin.x + 20);  // centred
}

TEST_F(SDKAsyncImageViewTest, PreloadProgressCardShowsOnlyWhilePreloading) {
  ScreenHost host(ImagePreloadProgressView{});
  EXPECT_EQ(host.find(byKind("ProgressView")).count(), 0u);
  auto& manager = ImageOverrideManager::shared();
  manager.isPreloading.set(true);
  manager.preloadProgress.set(0.375);
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("37%")).count(), 1u);
  EXPECT_EQ(host.find(byText("Loading images...")).count(), 1u);
  manager.isPreloading.set(false);
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("37%")).count(), 0u);
}

TEST_F(SDKAsyncImageViewTest, PreloadPercentageComesThroughTheHostsTextTable) {
  fs::create_directories(services.home() / "en.lproj");
  std::ofstream(services.home() / "en.lproj" / "Localizable.strings") << "\"%lld%%\" = \"%lld pour cent\";\n";
  platform::Services::current().setMainBundle(std::make_shared<const platform::Bundle>(services.home(), nlohmann::json::object()));
  auto& manager = ImageOverrideManager::shared();
  manager.isPreloading.set(true);
  manager.preloadProgress.set(0.999);
  ScreenHost host(ImagePreloadProgressView{});
  EXPECT_EQ(host.find(byText("99 pour cent")).count(), 1u);
  manager.isPreloading.set(false);
}

}  // namespace
