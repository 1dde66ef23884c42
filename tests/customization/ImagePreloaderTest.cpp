/*
 * Tests batch preloading against a local reference HTTPS service with scripted answers per path.
 * SetUp rebuilds the image loader with a session that accepts any server trust, then resets the
 * cache, preloader and override manager singletons. TearDown releases held answers before
 * resetting them again. The tests check one progress call per item, the final success and failure
 * totals, cancellation of shared in-flight downloads, and how a direct preloader cancel ends the
 * manager's preload. They also check which fields of an override record become preload sources.
 */
#include "customization/ImagePreloader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "CustomizationTestSupport.h"
#include "customization/ImageCache.h"
#include "customization/ImageLoader.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/net/HTTPSession.h"
#include "testing/reference_service/ReferenceService.h"
#include "testing/reference_service/TestPKI.h"

using namespace Quellora;
using namespace std::chrono_literals;
using Quellora::testing::ReferenceService;
using Quellora::testing::ScriptedAnswer;
using Quellora::testing::solidImage;
using Strategy = ImageLoadingStrategy;
namespace fs = std::filesystem;

namespace {

class ImagePreloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.start();
    auto configuration = ImageLoader::sessionConfiguration();
    // Accepting every server trust lets the session reach the service, whose certificate comes
    // from the test PKI.
    configuration.serverTrust = [](const platform::ServerTrust&) { return true; };
    ImageCache::resetForTesting();
    ImageLoader::resetForTesting(platform::HTTPSession::create(configuration));
    ImagePreloader::resetForTesting();
    ImageOverrideManager::resetForTesting();
    png = *platform::imaging::ImageCodec::encodePNG(solidImage(4, 4));
  }
  void TearDown() override {
    // Held answers are released before the singletons are reset, so no scripted delay keeps a
    // request pending across teardown.
    service.releaseHeldAnswers();
    ImageOverrideManager::resetForTesting();
    ImagePreloader::resetForTesting();
    ImageLoader::resetForTesting();
    ImageCache::resetForTesting();
  }
  // Writes the 4x4 PNG that SetUp encoded, so it can only be called once SetUp has run.
  std::string file(const std::string& name) {
    const fs::path path = services.home() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return path.string();
  }

  Quellora::testing::TestServices services;
  Quellora::testing::TestPKI pki;
  ReferenceService service{pki};
  Bytes png;
};

TEST_F(ImagePreloaderTest, BatchProgressCountsFinishedItemsAndEndsWithTheTotals) {
  service.script("ok.png", ScriptedAnswer::bytes(200, png, "image/png"));
  service.script("gone.png", ScriptedAnswer::bytes(404, png, "image/png"));
  const std::string good = file("a.png");
  // Six sources: a local file, a 404 URL, a missing file, a good URL, the same local file again,
  // and a bare name that is no asset. That gives three successes (file, URL, repeat) and three
  // failures.
  const std::vector<std::string> sources = {good, service.url("gone.png"), (services.home() / "none.png").string(),
                                            service.url("ok.png"), good, "no_such_asset"};
  std::vector<std::pair<int64_t, int64_t>> progress;
  std::optional<std::pair<int64_t, int64_t>> totals;
  bool progressAfterEnd = false;
  ImagePreloader::shared().preloadBatch(
      sources, Strategy::autoDetect,
      [&](int64_t finished, int64_t total) {
        // Records whether any progress call arrives after the totals callback, which must be the
        // last report.
        progressAfterEnd = progressAfterEnd || totals.has_value();
        progress.emplace_back(finished, total);
      },
      [&](int64_t successes, int64_t failures) { totals = {successes, failures}; });
  services.mainQueue().runUntil([&] { return totals.has_value(); });
  ASSERT_EQ(progress.size(), sources.size());
  // Item i reports (i + 1, 6). The count rises by one per finished item whatever its outcome.
  for (size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], std::make_pair(int64_t(i + 1), int64_t(6)));
  EXPECT_FALSE(progressAfterEnd);
  EXPECT_EQ(*totals, std::make_pair(int64_t(3), int64_t(3)));  // the repeated file shares its first's success
  EXPECT_FALSE(ImagePreloader::shared().isPreloading());
  // The loaded file is kept in the memory cache under its path string.
  EXPECT_TRUE(ImageCache::shared().retrieveFromMemory(good));
}

TEST_F(ImagePreloaderTest, ACancelledBatchStillCompletesWithItsCancelledItemsAsFailures) {
  // The 60 s delay keeps the download in flight until cancelAll runs.
  service.script("slow.png", ScriptedAnswer::bytes(200, png, "image/png").delayed(60s));
  std::vector<std::pair<int64_t, int64_t>> progress;
  std::optional<std::pair<int64_t, int64_t>> totals;
  const std::string slow = service.url("slow.png");
  // The same URL twice under the url strategy: both items ride on one download.
  ImagePreloader::shared().preloadBatch({slow, slow}, Strategy::url,
                                        [&](int64_t finished, int64_t total) { progress.emplace_back(finished, total); },
                                        [&](int64_t successes, int64_t failures) { totals = {successes, failures}; });
  // The cache miss comes on the main queue before the download starts.
  for (int i = 0; i < 2000 && !service.waitForRequests(1, 10ms); ++i) services.mainQueue().runPending();
  ASSERT_TRUE(service.waitForRequests(1, 0ms));
  // Two items but one active preload, because the duplicate joined the first request.
  EXPECT_EQ(ImagePreloader::shared().preloadingCount(), 1);
  ImagePreloader::shared().cancelAll();
  EXPECT_FALSE(ImagePreloader::shared().isPreloading());
  services.mainQueue().runUntil([&] { return totals.has_value(); });
  EXPECT_EQ(*totals, std::make_pair(int64_t(0), int64_t(2)));  // the duplicate shares the cancelled download's end
  // Cancelled items still report progress, one call each, in order.
  EXPECT_EQ(progress, (std::vector<std::pair<int64_t, int64_t>>{{1, 2}, {2, 2}}));
  EXPECT_EQ(ImageLoader::shared().activeTaskCount(), 0u);
  // Only one request ever reached the service, so the duplicate never opened a second download.
  EXPECT_EQ(service.receivedRequests().size(), 1u);
}

// A cancel sent straight to the preloader must still clear the manager's flag, bring its progress
// to 1.0 and leave it able to start again.
TEST_F(ImagePreloaderTest, AHostCancelDuringTheManagersPreloadStillEndsIt) {
  service.script("slow.png", ScriptedAnswer::bytes(200, png, "image/png").delayed(60s));
  auto& manager = ImageOverrideManager::shared();
  SDKImageOverrides record = Quellora::testing::usualOverrides();
  record.brandLogo = service.url("slow.png");
  manager.setConfiguration(record);
  manager.preloadImages();
  ASSERT_TRUE(manager.isPreloading.value());
  for (int i = 0; i < 2000 && !service.waitForRequests(1, 10ms); ++i) services.mainQueue().runPending();
  ASSERT_TRUE(service.waitForRequests(1, 0ms));
  ImagePreloader::shared().cancelAll();  // the host's own call, past the manager
  services.mainQueue().runUntil([&] { return !manager.isPreloading.value(); });
  // Progress reaches 1.0 because the cancelled item counts as finished.
  EXPECT_EQ(manager.preloadProgress.value(), 1.0);
  ::testing::internal::CaptureStdout();
  manager.preloadImages();
  // The manager no longer believes a preload is running, so it does not print "Already preloading"
  // and starts a fresh one.
  EXPECT_EQ(::testing::internal::GetCapturedStdout().find("Already preloading"), std::string::npos);
  EXPECT_TRUE(manager.isPreloading.value());
  manager.cancelPreloading();
  EXPECT_FALSE(manager.isPreloading.value());
}

TEST_F(ImagePreloaderTest, ConfigurationSourcesAndEmptyBatches) {
  SDKImageOverrides record = Quellora::testing::usualOverrides();
  record.brandLogo = "logo";
  record.faceOverlay = "face";
  record.goodLightIcon = "light";
  record.systemErrorIcon = "error";
  record.customOverrides = {{"extra", "https://cdn.test/x.png"}};
  // faceOverlay and brandLogo are listed before the custom override. goodLightIcon and
  // systemErrorIcon do not appear in the list.
  EXPECT_EQ(ImagePreloader::sourcesOf(record), (std::vector<std::string>{"face", "logo", "https://cdn.test/x.png"}));

  SDKImageOverrides none = Quellora::testing::usualOverrides();
  none.goodLightIcon = "light";
  std::optional<std::pair<int64_t, int64_t>> totals;
  int progress = 0;
  // This record yields no sources, so completion is reported with zero totals and no progress call
  // is made.
  ImagePreloader::shared().preloadFromConfiguration(none, [&](int64_t, int64_t) { ++progress; },
                                                    [&](int64_t s, int64_t f) { totals = {s, f}; });
  ASSERT_TRUE(totals);  // at once, on the calling thread
  EXPECT_EQ(*totals, std::make_pair(int64_t(0), int64_t(0)));
  EXPECT_EQ(progress, 0);
}

}  // namespace
