/*
 * Tests the blocking loadImageAsync entry of ImageLoader, ImageOverrideManager and ThemeManager
 * when it is called from a main-queue work item. It also tests that many override loads from one
 * server run together. A local ReferenceService signed by a test PKI answers scripted HTTPS
 * requests. The fixture installs a loader session that accepts that service's certificate, and
 * resets the image layer and theme singletons around each test. fromMainQueue reduces every result
 * to an image width or a failure kind, so one table of expectations covers all entries.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "CustomizationTestSupport.h"
#include "customization/ImageCache.h"
#include "customization/ImageLoader.h"
#include "customization/ImageOverrideManager.h"
#include "quellora/LocalizationManager.h"
#include "quellora/ThemeManager.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/net/HTTPSession.h"
#include "testing/reference_service/ReferenceService.h"
#include "testing/reference_service/TestPKI.h"
#include "theme/ColorManager.h"

using namespace Quellora;
using Quellora::testing::ReferenceService;
using Quellora::testing::ScriptedAnswer;
using Quellora::testing::solidImage;
using Kind = ImageLoadingError::Kind;
namespace fs = std::filesystem;

namespace {

// The width of the image, or the kind of the failure.
using Outcome = std::variant<int, Kind>;

// The fixture owns the service and its PKI, so each test starts with a fresh scripted server.
class ImageLoadAsyncTest : public ::testing::Test {
 protected:
  // The loader is replaced after the reset, because resetImageLayer installs a default loader that
  // would not accept the test certificate.
  void SetUp() override {
    service.start();
    reset();
    auto configuration = ImageLoader::sessionConfiguration();
    // Accepts any server trust, so the test PKI's certificate passes.
    configuration.serverTrust = [](const platform::ServerTrust&) { return true; };
    ImageLoader::resetForTesting(platform::HTTPSession::create(configuration));
  }
  void TearDown() override {
    // Releases any answer the service still holds before the singletons are reset.
    service.releaseHeldAnswers();
    reset();
  }
  // Also resets the localization, colour and theme singletons, so a configuration set in one test
  // never reaches the next.
  static void reset() {
    Quellora::testing::resetImageLayer();
    LocalizationManager::resetForTesting();
    ColorManager::resetForTesting();
    ThemeManager::resetForTesting();
  }
  // Square pictures, so the width alone identifies which source answered.
  Bytes png(int width) { return *platform::imaging::ImageCodec::encodePNG(solidImage(width, width)); }
  // Writes into the home folder and returns the plain path, which callers turn into a file URL.
  std::string writePng(const std::string& name, int width) {
    const fs::path path = services.home() / name;
    const Bytes bytes = png(width);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  // Runs `call` as a main-queue work item, as a view's task does, and returns its outcome.
  Outcome fromMainQueue(const std::function<ImageLoader::Image()>& call) {
    std::optional<Outcome> outcome;
    // The call runs inside a main-queue work item, so the test only finishes if the entry can
    // answer while its caller holds the main queue.
    services.mainQueue().async([&] {
      try {
        // A success records the width; a thrown ImageLoadingError records its kind.
        outcome = static_cast<int>(call().size().width);
      } catch (const ImageLoadingError& error) {
        outcome = error.kind();
      }
    });
    services.mainQueue().runUntil([&] { return outcome.has_value(); });
    return *outcome;
  }

  Quellora::testing::TestServices services;
  Quellora::testing::TestPKI pki;
  ReferenceService service{pki};
};

TEST_F(ImageLoadAsyncTest, EveryEntryAnswersOnTheMainQueueWithoutBlockingIt) {
  service.script("web.png", ScriptedAnswer::bytes(200, png(5), "image/png"));
  const std::string memory = "memory_only";
  const std::string disk = "disk_only";
  const std::string file = "file://" + writePng("file.png", 4);
  // This path is never written, so it fails with fileNotFound.
  const std::string missing = "file://" + (services.home() / "missing.png").string();
  const std::string web = service.url("web.png");
  // Widths 2 to 5 differ, so each outcome shows which level or source answered.
  const std::vector<std::tuple<std::string, std::string, Outcome>> sources = {
      {"memory hit", memory, 2}, {"disk hit", disk, 3}, {"file", file, 4}, {"web", web, 5},
      {"failure", missing, Kind::fileNotFound}};

  using Entry = std::function<ImageLoader::Image(const std::string& source)>;
  const std::vector<std::pair<std::string, Entry>> entries = {
      {"ImageLoader", [](const std::string& source) {
         return ImageLoader::shared().loadImageAsync(source, ImageLoadingStrategy::autoDetect);
       }},
      {"ImageOverrideManager", [](const std::string& source) {
         SDKImageOverrides record = Quellora::testing::usualOverrides();
         // Fallback is off, so the missing file surfaces as fileNotFound.
         record.enableFallback = false;
         // The entry loads the slot, which maps to the source under test.
         record.customOverrides = {{"slot", source}};
         ImageOverrideManager::shared().setConfiguration(record);
         return ImageOverrideManager::shared().loadImageAsync("slot");
       }},
      {"ThemeManager", [](const std::string& source) {
         SDKImageOverrides record = Quellora::testing::usualOverrides();
         record.enableFallback = false;
         record.customOverrides = {{"slot", source}};
         // The overrides reach ThemeManager through an SDK configuration.
         SDKConfiguration configuration("key", Environment::sandbox);
         configuration.imageOverrides = record;
         ThemeManager::shared().setSDKConfiguration(configuration);
         return ThemeManager::shared().loadImageAsync("slot");
       }},
  };
  for (const auto& [entryName, entry] : entries) {
    for (const auto& [caseName, source, expected] : sources) {
      auto& cache = ImageCache::shared();
      // Clearing before each case leaves only the two seeded entries in the cache.
      Quellora::testing::awaitMain<bool>(services, [&](auto done) { cache.clearAll(done); });
      // "memory_only" exists only in memory (width 2), "disk_only" only on disk (width 3).
      cache.storeInMemory(solidImage(2, 2), memory);
      Quellora::testing::awaitMain<bool>(services, [&](auto done) { cache.storeToDisk(solidImage(3, 3), disk, done); });
      // The init-capture names the structured binding, so the lambda can use it.
      EXPECT_EQ(fromMainQueue([&, &source = source] { return entry(source); }), expected) << entryName << ", " << caseName;
    }
  }
}

TEST_F(ImageLoadAsyncTest, TwentyOverridesFromOneServerLoadTogetherWithinTheirTimeOut) {
  using namespace std::chrono_literals;
  // One at a time, 20 answers of 200 ms each would take 4 s, past this time-out.
  auto configuration = ImageLoader::sessionConfiguration();
  configuration.serverTrust = [](const platform::ServerTrust&) { return true; };
  // Twenty answers of 200 ms each fit inside 3 s only if they are fetched together.
  configuration.resourceTimeout = 3s;
  ImageLoader::resetForTesting(platform::HTTPSession::create(configuration));
  service.script("slow.png", ScriptedAnswer::bytes(200, png(3), "image/png").delayed(200ms));
  SDKImageOverrides record = Quellora::testing::usualOverrides();
  record.enableFallback = false;
  // The query makes each URL distinct, so the loader does not treat them as one load already in
  // progress.
  for (int i = 0; i < 20; ++i) record.customOverrides["key" + std::to_string(i)] = service.url("slow.png") + "?n=" + std::to_string(i);
  ImageOverrideManager::shared().setConfiguration(record);
  std::map<std::string, ImageLoader::Result> answers;
  for (const auto& [key, _] : record.customOverrides) {
    // The key is copied into each callback, so every answer is filed under its own slot.
    ImageOverrideManager::shared().loadImage(key, [&answers, key = key](const ImageLoader::Result& result) {
      answers.emplace(key, result);
    });
  }
  services.mainQueue().runUntil([&] { return answers.size() == 20; });
  for (const auto& [key, result] : answers) {
    const auto* error = std::get_if<ImageLoadingError>(&result);
    EXPECT_FALSE(error) << key << ": " << (error ? error->what() : "");
  }
  // Each override made its own request to the server.
  EXPECT_EQ(service.receivedRequests().size(), 20u);
}

}  // namespace
