/*
 * Exercises saveImage and loadImage, which keep pictures in the test services' documents folder.
 * Given a key, they write key.png for a plain Image or key.jpg for an optional Image, and a PNG
 * save records the file URL under the key in user defaults. Given a file URL as the receiver,
 * loadImage fills an optional with the picture or clears it, and a save of an empty optional
 * removes that file. Most cases plant climbing paths, symlinks, a hard link, a FIFO, an oversized
 * file or a linked documents folder, then check that nothing outside the folder is read, written
 * or removed. Refusals are observed through debug entries from the "URLExtension" log source.
 */
#include "sdk/URLImageFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

// cv::Mat takes rows first, so height precedes width. Seeding the generator with the width gives
// equal widths equal pixels, and the exclusive upper bound 256 lets every byte value occur.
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

  // The main queue is drained first so that entries posted there by the calls under test are
  // included. Only debug entries from "URLExtension" are kept.
  std::vector<std::string> debugLines() {
    services.drainMainQueue();
    std::vector<std::string> out;
    for (const auto& entry : LogManager::shared().logs()) {
      if (entry.source == "URLExtension" && entry.type == LogType::debug) out.push_back(entry.message);
    }
    return out;
  }

  static URL fileURL(const fs::path& path) { return *URL::parse("file://" + path.string()); }

  // The encode result is dereferenced, so this is only called on non-empty pictures.
  static Bytes pngOf(const Image& image) { return *platform::imaging::ImageCodec::encodePNG(image); }
  static void write(const fs::path& file, const Bytes& bytes) {
    // The ofstream opens in truncating mode, so an existing file is fully replaced by these bytes.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static Bytes contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses keep the first argument from being read as a parameter declaration, so
    // this constructs Bytes from the whole stream.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  Quellora::testing::TestServices services;
  fs::path documents;
  // Key-based calls are handed this URL, but it never decides where files go; every expected file
  // lies in the documents folder.
  const URL receiver = *URL::parse("https://example.com/unused");
};

TEST_F(URLImageFilesTest, PngSaveAndLoadUnderAKey) {
  // Before any save there is nothing under the key.
  EXPECT_FALSE(loadImage(receiver, "face"));
  saveImage(receiver, "face", picture(8, 5));
  ASSERT_TRUE(fs::exists(documents / "face.png"));
  const auto loaded = loadImage(receiver, "face");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), (CGSize{8, 5}));
  const auto recorded = platform::Services::current().userDefaults()->string("face");
  ASSERT_TRUE(recorded);
  // The recorded value is the file URL of the PNG in the documents folder, not the key.
  EXPECT_EQ(*recorded, "file://" + (documents / "face.png").string());
  // A second save replaces the file and records the same URL.
  saveImage(receiver, "face", picture(3, 2));
  // A 3 by 2 size after the second save shows the file was overwritten rather than kept.
  EXPECT_EQ(loadImage(receiver, "face")->size(), (CGSize{3, 2}));
  EXPECT_EQ(platform::Services::current().userDefaults()->string("face"), recorded);
  // Successful saves log nothing.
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
  // rfind at position 0 returning 0 tests for a prefix. The text in the parentheses varies, so
  // only its opening and closing are checked.
  EXPECT_EQ(lines[0].rfind("Unable to Write Data to Disk (", 0), 0u);
  EXPECT_EQ(lines[0].back(), ')');
  // A failed write leaves user defaults untouched.
  EXPECT_FALSE(platform::Services::current().userDefaults()->object("album/face"));
  // Keys may name a subfolder, but a save does not create it; once the folder exists, the same key
  // succeeds.
  fs::create_directory(documents / "album");
  saveImage(receiver, "album/face", picture(4, 4));
  EXPECT_TRUE(loadImage(receiver, "album/face"));
  EXPECT_TRUE(platform::Services::current().userDefaults()->string("album/face"));
}

TEST_F(URLImageFilesTest, KeysThatLeaveTheDocumentsFolderAreRefused) {
  const fs::path outside = services.home() / "outside";
  fs::create_directory(outside);
  // Each key tries a different way out: climbing with "..", climbing after a folder name, an
  // absolute path, and "a/../../x", which collapses to one level above the folder.
  const std::string keys[] = {"../outside/x", "../../x", "album/../../outside/x", (outside / "x").string(), "a/../../x"};
  for (const auto& key : keys) {
    saveImage(receiver, key, picture(4, 4));
    // The optional form goes through the JPEG path, so both writers face every key.
    saveImage(receiver, key, std::optional<Image>(picture(4, 4)));
    EXPECT_FALSE(loadImage(receiver, key)) << key;
    EXPECT_FALSE(platform::Services::current().userDefaults()->object(key)) << key;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  // Five keys are each saved twice, yet five lines are expected. Only one of the two save forms
  // logs a refusal; the link test below likewise counts only PNG saves.
  EXPECT_EQ(debugLines().size(), std::size(keys));
  // A key that wanders but stays inside is the plain name.
  saveImage(receiver, "album/../inside", picture(2, 2));
  EXPECT_TRUE(fs::exists(documents / "inside.png"));
}

TEST_F(URLImageFilesTest, JpegSaveWritesBesideThePngsAndRemovalActsOnTheReceiver) {
  // Passing an optional selects JPEG, so the file is scan.jpg beside any PNGs.
  saveImage(receiver, "scan", std::optional<Image>(picture(16, 8)));
  ASSERT_TRUE(fs::exists(documents / "scan.jpg"));
  std::optional<Image> place;
  loadImage(fileURL(documents / "scan.jpg"), place);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->size(), (CGSize{16, 8}));

  // A file-URL key is a name, never a place to write.
  const fs::path elsewhere = services.home() / "elsewhere";
  saveImage(receiver, "file://" + elsewhere.string(), std::optional<Image>(picture(4, 4)));
  // Only the absence of a file at the named place is checked.
  EXPECT_FALSE(fs::exists(elsewhere.string() + ".jpg"));

  // With a file URL as the receiver and an empty optional, the file at that URL is removed and the
  // key is not used.
  saveImage(fileURL(documents / "scan.jpg"), "ignored", std::optional<Image>());
  EXPECT_FALSE(fs::exists(documents / "scan.jpg"));
  saveImage(fileURL(documents / "scan.jpg"), "ignored", std::nullopt);  // already gone: nothing happens
  // Neither the removal nor the second removal of a missing file logs anything.
  EXPECT_TRUE(debugLines().empty());
}

TEST_F(URLImageFilesTest, LoadingFromTheReceiverDropsAnEarlierPicture) {
  std::ofstream(documents / "note.txt") << "just text";
  // The optional starts filled so that a failed read must actively clear it, not merely leave it
  // alone.
  std::optional<Image> place = picture(2, 2);
  loadImage(fileURL(documents / "note.txt"), place);
  EXPECT_FALSE(place);
  place = picture(2, 2);
  // A missing file clears it in the same way as a file that is not a picture.
  loadImage(fileURL(documents / "missing.png"), place);
  EXPECT_FALSE(place);
}

TEST_F(URLImageFilesTest, ReceiverReadsAndRemovalsStayInsideTheDocumentsFolder) {
  const fs::path outside = services.home() / "outside";
  fs::create_directory(outside);
  const Bytes png = pngOf(picture(6, 4));
  write(outside / "picture.png", png);
  fs::create_symlink(outside / "picture.png", documents / "link.png");
  fs::create_directory_symlink(outside, documents / "album");
  // mkfifo returns 0 on success. A read of this FIFO must give up rather than wait for a writer.
  ASSERT_EQ(::mkfifo((documents / "pipe.png").c_str(), 0600), 0);
  write(documents / "padded.png", png);
  fs::resize_file(documents / "padded.png", 20'000'001);  // a picture, then padding past the cap
  // A folder whose name ends in .png must be neither read as a picture nor removed.
  fs::create_directory(documents / "folder.png");
  struct Case {
    const char* name;
    fs::path file;
    bool tryRemoval;
  };
  // Each case must clear the optional. Removal is tried on every case except the device and the
  // padded file.
  const Case cases[] = {
      {"a file outside", outside / "picture.png", true},
      {"a path that climbs out", documents / ".." / "outside" / "picture.png", true},
      {"a link out", documents / "link.png", true},
      {"a linked folder out", documents / "album" / "picture.png", true},
      {"an endless device", "/dev/zero", false},
      {"a FIFO", documents / "pipe.png", true},
      {"a file past the cap", documents / "padded.png", false},
      {"a folder", documents / "folder.png", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Image> place = picture(2, 2);
    loadImage(fileURL(c.file), place);
    EXPECT_FALSE(place);
    if (c.tryRemoval) saveImage(fileURL(c.file), "ignored", std::nullopt);
  }
  // The outside file keeps its exact bytes after the reads and removal attempts made through the
  // link, the linked folder and the climbing path.
  EXPECT_EQ(contents(outside / "picture.png"), png);
  // Removal through a file URL leaves a folder in place.
  EXPECT_TRUE(fs::is_directory(documents / "folder.png"));
  // The link itself lies inside and goes; what it leads to stays.
  EXPECT_EQ(fs::symlink_status(documents / "link.png").type(), fs::file_type::not_found);
  // The same picture as a plain file inside is read and removed.
  write(documents / "plain.png", png);
  std::optional<Image> place;
  // With the same PNG bytes as a plain file inside, both the read and the removal succeed, so the
  // earlier refusals come from where the file is, not from its contents.
  loadImage(fileURL(documents / "plain.png"), place);
  EXPECT_TRUE(place);
  saveImage(fileURL(documents / "plain.png"), "ignored", std::nullopt);
  EXPECT_FALSE(fs::exists(documents / "plain.png"));
}

TEST_F(URLImageFilesTest, KeysNeverLeadThroughALinkPlantedInTheDocumentsFolder) {
  const fs::path outside = services.home() / "outside";
  fs::create_directory(outside);
  const Bytes kept = pngOf(picture(5, 5));
  for (const char* name : {"target.png", "target.jpg"}) write(outside / name, kept);
  fs::create_symlink(outside / "target.png", documents / "face.png");
  fs::create_symlink(outside / "target.jpg", documents / "face.jpg");
  fs::create_directory_symlink(outside, documents / "album");
  // A hard link has no link type of its own, so the shared file must be recognised some other way
  // before saving over hard.png.
  fs::create_hard_link(outside / "target.png", documents / "hard.png");

  // Saving under "hard" must not rewrite the shared data, which the content check below confirms.
  saveImage(receiver, "hard", picture(3, 3));
  saveImage(receiver, "face", picture(3, 3));
  saveImage(receiver, "face", std::optional<Image>(picture(3, 3)));
  saveImage(receiver, "album/new", picture(3, 3));
  saveImage(receiver, "album/new", std::optional<Image>(picture(3, 3)));
  EXPECT_FALSE(loadImage(receiver, "face"));
  // "album" is a linked folder, so the real outside target.png must not be read through it.
  EXPECT_FALSE(loadImage(receiver, "album/target"));

  EXPECT_EQ(contents(outside / "target.png"), kept);
  EXPECT_EQ(contents(outside / "target.jpg"), kept);
  EXPECT_FALSE(fs::exists(outside / "new.png"));
  EXPECT_FALSE(fs::exists(outside / "new.jpg"));
  // The refused PNG save under "face" records nothing.
  EXPECT_FALSE(platform::Services::current().userDefaults()->object("face"));
  // The PNG saves under "hard", "face" and "album/new" each log one refusal; the two JPEG saves
  // are refused without a log line.
  EXPECT_EQ(debugLines().size(), 3u);  // the three PNG saves
}

// A documents folder that is a link to another folder is not the kit's: nothing is read from it or written
// into it, and no call throws.
TEST_F(URLImageFilesTest, ADocumentsFolderThatIsALinkIsNotUsed) {
  const fs::path outside = services.home() / "outside";
  fs::create_directory(outside);
  write(outside / "face.png", pngOf(picture(5, 5)));
  // fs::remove deletes only an empty directory, so this relies on nothing having been written to
  // the folder yet.
  fs::remove(documents);
  fs::create_directory_symlink(outside, documents);

  saveImage(receiver, "new", picture(3, 3));
  saveImage(receiver, "new", std::optional<Image>(picture(3, 3)));
  EXPECT_FALSE(loadImage(receiver, "face"));
  std::optional<Image> loaded = picture(2, 2);
  loadImage(fileURL(documents / "face.png"), loaded);
  EXPECT_FALSE(loaded);
  // The removal through the linked folder must leave the outside face.png in place.
  saveImage(fileURL(documents / "face.png"), "face", std::optional<Image>());

  EXPECT_TRUE(fs::exists(outside / "face.png"));
  EXPECT_FALSE(fs::exists(outside / "new.png"));
  EXPECT_FALSE(fs::exists(outside / "new.jpg"));
  // Exactly one line is logged, although two saves were attempted.
  EXPECT_EQ(debugLines(), std::vector<std::string>{"Unable to Write Data to Disk (there is no documents folder)"});
}

}  // namespace
}  // namespace Quellora
