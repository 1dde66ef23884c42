#include "sdk/URLImageFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "platform/foundation/FileLocations.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "quellora/LogManager.h"
#include "testing/support/TestServices.h"

namespace Quellora {
namespace {

namespace fs = std::filesystem;
using platform::CGSize;
using platform::URL;
using platform::imaging::Image;

Image picture(int width, int height) {
  cv::Mat m(height, width, CV_8UC3);
  cv::RNG(width).fill(m, cv::RNG::UNIFORM, 0, 256);
  return Image(platform::imaging::makeBitmap(m));
}

class URLImageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogManager::resetForTesting();
    LogManager::setLogLevel(LogLevel::debug);
    documents = platform::Services::current().files()->documents();
  }
  void TearDown() override { LogManager::resetForTesting(); }

  std::vector<std::string> debugLines() {
    services.drainMainQueue();
    std::vector<std::string> out;
    for (const auto& entry : LogManager::shared().logs()) {
      if (entry.source == "URLExtension" && entry.type == LogType::debug) out.push_back(entry.message);
    }
    return out;
  }

  static URL fileURL(const fs::path& path) { return *URL::parse("file://" + path.string()); }

  Quellora::testing::TestServices services;
  fs::path documents;
  const URL receiver = *URL::parse("https://example.com/unused");
};

TEST_F(URLImageFilesTest, PngSaveAndLoadUnderAKey) {
  EXPECT_FALSE(loadImage(receiver, "face"));
  saveImage(receiver, "face", picture(8, 5));
  ASSERT_TRUE(fs::exists(documents / "face.png"));
  const auto loaded = loadImage(receiver, "face");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), (CGSize{8, 5}));
  const auto recorded = platform::Services::current().userDefaults()->string("face");
  ASSERT_TRUE(recorded);
  EXPECT_EQ(*recorded, "file://" + (documents / "face.png").string());
  // A second save replaces the file and records the same URL.
  saveImage(receiver, "face", picture(3, 2));
  EXPECT_EQ(loadImage(receiver, "face")->size(), (CGSize{3, 2}));
  EXPECT_EQ(platform::Services::current().userDefaults()->string("face"), recorded);
  EXPECT_TRUE(debugLines().empty());
  // The empty image cannot be encoded: nothing written, nothing logged.
  saveImage(receiver, "blank", Image());
  EXPECT_FALSE(fs::exists(documents / "blank.png"));
  EXPECT_TRUE(debugLines().empty());
}

TEST_F(URLImageFilesTest, SubfolderKeysNeedTheSubfolder) {
  saveImage(receiver, "album/face", picture(4, 4));
  const auto lines = debugLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Unable to Write Data to Disk (", 0), 0u);
  EXPECT_EQ(lines[0].back(), ')');
  EXPECT_FALSE(platform::Services::current().userDefaults()->object("album/face"));
  fs::create_directory(documents / "album");
  saveImage(receiver, "album/face", picture(4, 4));
  EXPECT_TRUE(loadImage(receiver, "album/face"));
  EXPECT_TRUE(platform::Services::current().userDefaults()->string("album/face"));
}

TEST_F(URLImageFilesTest, KeysThatLeaveTheDocumentsFolderAreRefused) {
  const fs::path outside = services.home() / "outside";
  fs::create_directory(outside);
  const std::string keys[] = {"../outside/x", "../../x", "album/../../outside/x", (outside / "x").string(), "a/../../x"};
  for (const auto& key : keys) {
    saveImage(receiver, key, picture(4, 4));
    saveImage(receiver, key, std::optional<Image>(picture(4, 4)));
    EXPECT_FALSE(loadImage(receiver, key)) << key;
    EXPECT_FALSE(platform::Services::current().userDefaults()->object(key)) << key;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(debugLines().size(), std::size(keys));
  // A key that wanders but stays inside is the plain name.
  saveImage(receiver, "album/../inside", picture(2, 2));
  EXPECT_TRUE(fs::exists(documents / "inside.png"));
}

TEST_F(URLImageFilesTest, JpegSaveWritesBesideThePngsAndRemovalActsOnTheReceiver) {
  saveImage(receiver, "scan", std::optional<Image>(picture(16, 8)));
  ASSERT_TRUE(fs::exists(documents / "scan.jpg"));
  std::optional<Image> place;
  loadImage(fileURL(documents / "scan.jpg"), place);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->size(), (CGSize{16, 8}));

  // A file-URL key is a name, never a place to write.
  const fs::path elsewhere = services.home() / "elsewhere";
  saveImage(receiver, "file://" + elsewhere.string(), std::optional<Image>(picture(4, 4)));
  EXPECT_FALSE(fs::exists(elsewhere.string() + ".jpg"));

  saveImage(fileURL(documents / "scan.jpg"), "ignored", std::optional<Image>());
  EXPECT_FALSE(fs::exists(documents / "scan.jpg"));
  saveImage(fileURL(documents / "scan.jpg"), "ignored", std::nullopt);  // already gone: nothing happens
  EXPECT_TRUE(debugLines().empty());
}

TEST_F(URLImageFilesTest, LoadingFromTheReceiverDropsAnEarlierPicture) {
  std::ofstream(documents / "note.txt") << "just text";
  std::optional<Image> place = picture(2, 2);
  loadImage(fileURL(documents / "note.txt"), place);
  EXPECT_FALSE(place);
  place = picture(2, 2);
  loadImage(fileURL(documents / "missing.png"), place);
  EXPECT_FALSE(place);
}

}  // namespace
}  // namespace Quellora
