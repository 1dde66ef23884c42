/*
 * Tests the shared image override manager end to end. Each test resets the image layer, writes
 * solid PNGs under the test home and loads images by key through the manager's callback API. The
 * width of each PNG shows which source served a load. Covered here: default images for slots
 * without a source, fallback to the default when an override fails, preload progress and
 * cancellation, and the debug summary text.
 */
#include "customization/ImageOverrideManager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "CustomizationTestSupport.h"
#include "customization/ImageCache.h"
#include "customization/ImagePreloader.h"
#include "platform/imaging/ImageCodec.h"

using namespace Quellora;
using Quellora::testing::solidImage;
using Kind = ImageLoadingError::Kind;
namespace fs = std::filesystem;

namespace {

class ImageOverrideManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  // Runs in both SetUp and TearDown, so the manager, cache and preloader singletons never carry
  // state from one test into the next.
  static void reset() {
    Quellora::testing::resetImageLayer();
  }
  ImageOverrideManager& manager() { return ImageOverrideManager::shared(); }
  // Writes a width-by-width solid PNG below the test home, creating folders as needed. Distinct
  // widths (7 for the default asset, 3 for a custom file) let a test tell which source answered.
  std::string writePng(const fs::path& relative, int width) {
    const fs::path path = services.home() / relative;
    fs::create_directories(path.parent_path());
    const Bytes png = *platform::imaging::ImageCodec::encodePNG(solidImage(width, width));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return path.string();
  }
  // Pumps the main queue until the callback has stored a result, because delivery may come later
  // on that queue.
  ImageLoader::Result load(const std::string& key) {
    std::optional<ImageLoader::Result> result;
    manager().loadImage(key, [&](const ImageLoader::Result& r) { result = r; });
    services.mainQueue().runUntil([&] { return result.has_value(); });
    return *result;
  }
  static std::optional<ImageLoadingError> errorOf(const ImageLoader::Result& result) {
    if (const auto* error = std::get_if<ImageLoadingError>(&result)) return *error;
    return std::nullopt;
  }
  // Throws bad_variant_access when the result holds an error, which fails the test rather than
  // reading a bogus width.
  static int widthOf(const ImageLoader::Result& result) {
    return static_cast<int>(std::get<ImageLoader::Image>(result).size().width);
  }

  Quellora::testing::TestServices services;
};

TEST_F(ImageOverrideManagerTest, SlotsWithoutASourceUseTheirDefaultImage) {
  writePng("Assets/logo_ios.png", 7);  // the host's image; the bundle indexes its assets once
  EXPECT_EQ(widthOf(load("brand_logo")), 7);
  // A slot whose default asset is absent reports assetNotFound with the detail string asserted
  // below.
  auto missing = errorOf(load("stateid_icon"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->kind(), Kind::assetNotFound);
  EXPECT_EQ(missing->detail(), "img_group");

  // No queue pumping here: the assertion passes only if the callback ran before loadImage
  // returned. Its error detail is the key itself.
  bool atOnce = false;
  manager().loadImage("done_icon", [&](const ImageLoader::Result& r) { atOnce = errorOf(r)->detail() == "done_icon"; });
  EXPECT_TRUE(atOnce);

  SDKImageOverrides record = Quellora::testing::usualOverrides();
  record.enableFallback = false;
  // The two keys differ only in case. "brand_logo" is a slot key, so its custom entry is never
  // read, while "Brand_logo" matches no slot and is loaded from the 3-pixel file.
  record.customOverrides = {{"brand_logo", "unused"}, {"Brand_logo", "file://" + writePng("custom.png", 3)}};
  manager().setConfiguration(record);
  EXPECT_EQ(widthOf(load("brand_logo")), 7);  // absent slot: the default, whatever the fallback switch
  EXPECT_EQ(widthOf(load("Brand_logo")), 3);  // not a slot key: a custom source
}

TEST_F(ImageOverrideManagerTest, FailedSourcesFallBackOnlyWhenAllowed) {
  writePng("Assets/logo_ios.png", 7);
  SDKImageOverrides record = Quellora::testing::usualOverrides();
  // The override points at a file that was never written, so loading it fails with fileNotFound.
  record.brandLogo = "file://" + (services.home() / "missing.png").string();
  record.defaultLoadingStrategy = ImageLoadingStrategy::autoDetect;
  record.enableFallback = true;
  manager().setConfiguration(record);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(widthOf(load("brand_logo")), 7);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("⚠️ ImageOverrideManager: Failed to load override for 'brand_logo': fileNotFound(\""), std::string::npos);
  EXPECT_NE(printed.find("✅ ImageOverrideManager: Using default image for 'brand_logo'"), std::string::npos);

  // With fallback off, the same broken source must surface its own error instead of the 7-pixel
  // default.
  record.enableFallback = false;
  record.brandLogo = "file://" + (services.home() / "missing.png").string();
  manager().setConfiguration(record);
  EXPECT_EQ(errorOf(load("brand_logo"))->kind(), Kind::fileNotFound);
}

TEST_F(ImageOverrideManagerTest, PreloadProgressRisesToOneAndCancelStopsReports) {
  SDKImageOverrides record = Quellora::testing::usualOverrides();
  record.faceOverlay = writePng("a.png", 2);
  record.brandLogo = writePng("b.png", 2);
  // This path is never written. It still counts as a finished item, so with four sources progress
  // passes through 0.25, 0.5, 0.75 and 1.0.
  record.passportIcon = (services.home() / "none.png").string();
  record.customOverrides = {{"x", writePng("c.png", 2)}};
  record.preloadImages = true;
  std::vector<double> seen;
  // Subscribing before setConfiguration catches the reports of the preload that preloadImages =
  // true starts at once.
  auto watching = manager().preloadProgress.subscribe([&](double value) { seen.push_back(value); });
  manager().setConfiguration(record);
  EXPECT_TRUE(manager().isPreloading.value());
  services.mainQueue().runUntil([&] { return !manager().isPreloading.value(); });
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1.0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0.75), 1);  // 3 of 4 finished, once

  seen.clear();
  // Emptying the memory cache gives the second preload real work, so it is still running when
  // cancelled.
  ImageCache::shared().clearMemoryCache();
  manager().preloadImages();
  manager().cancelPreloading();
  EXPECT_FALSE(manager().isPreloading.value());
  services.drainMainQueue();
  // Keeps draining, up to 50 rounds, while the preloader is busy, so any late progress report
  // would show up in seen.
  for (int i = 0; i < 50 && ImagePreloader::shared().isPreloading(); ++i) services.drainMainQueue();
  services.drainMainQueue();
  EXPECT_EQ(seen, (std::vector<double>{0.0, 0.0}));  // the start and the cancel; nothing after
}

TEST_F(ImageOverrideManagerTest, DebugInfo) {
  EXPECT_EQ(manager().getDebugInfo(),
            "Image Override Manager Debug Info:\n\nConfiguration:\n- No configuration set\n\nPreloading:\n"
            "- Active: false\n- Progress: 0%");
  SDKImageOverrides record = Quellora::testing::usualOverrides();
  // The debug text truncates toward zero: -1500 ms prints as -1s and 0.375 prints as 37%. Setting
  // the configuration directly starts no preload. brandLogo alone gives the override count of 1.
  record.cacheDurationMs = -1500;
  record.brandLogo = "logo";
  record.enableCaching = false;
  manager().configuration.set(record);
  manager().preloadProgress.set(0.375);
  EXPECT_EQ(manager().getDebugInfo(),
            "Image Override Manager Debug Info:\n\nConfiguration:\n- Override count: 1\n- Caching: disabled\n"
            "- Fallback: enabled\n- Preload: disabled\n- Strategy: AUTO_DETECT\n- Cache duration: -1s\n\n"
            "Preloading:\n- Active: false\n- Progress: 37%");
}

}  // namespace
