/*
 * Exercises the asset catalog of a bundle folder. Images are found by a bare key, and the highest
 * @Nx file wins. Data files come from the Data folder, and colours come from Colors.json. Keys
 * holding path parts, hidden names or extensions are refused, as are links that lead out of the
 * folder. A malformed colour file is logged once and gives no colours.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/AssetCatalog.h"
#include "platform/foundation/Bundle.h"
#include "testing/support/LogCapture.h"
#include "testing/support/TemporaryFolder.h"

using Quellora::Bytes;
using Quellora::platform::AssetCatalog;
using Quellora::platform::Bundle;
namespace fs = std::filesystem;

namespace {
// Makes the parent folders first and writes in binary mode, so embedded zero bytes such as those
// in the GIF data are kept.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
}  // namespace

TEST(AssetCatalog, ImagesDataAndColoursAreFoundByKeyOnly) {
  Quellora::testing::TemporaryFolder folder;
  const fs::path root = folder.path() / "bundle";
  write(root / "Assets" / "logo.png", "1x");
  write(root / "Assets" / "logo@3x.png", "3x");
  write(root / "Assets" / "logo@2x.png", "2x");
  write(root / "Assets" / "photo.JPG", "jpeg");
  write(root / "Assets" / "notes.txt", "not an image");
  // The explicit length of 8 keeps the NUL byte and the 0x01 byte, which a C string literal would
  // cut short.
  write(root / "Assets" / "Data" / "spinner.gif", std::string("GIF89a\0\1", 8));
  write(root / "Assets" / "Data" / ".hidden.gif", "hidden");
  write(folder.path() / "secret.gif", "outside");
  // A link inside Data that points at a file outside the bundle; the catalog must not read through
  // it.
  fs::create_symlink(folder.path() / "secret.gif", root / "Assets" / "Data" / "linked.gif");
  write(root / "Assets" / "Colors.json",
        R"({"brand": "#336699", "translucent": "#33669980", "rgb": {"red": 0.5, "green": 1, "blue": 0},
            "short": "#12", "word": "red", "partial": {"red": 1}, "bad/key": "#000000"})");
  const Bundle bundle(root);
  const AssetCatalog& assets = bundle.assets();

  const auto logo = assets.image("logo");
  ASSERT_TRUE(logo);
  // Three scales of logo exist, and the catalog picks the @3x file.
  EXPECT_EQ(logo->scale, 3);
  EXPECT_EQ(logo->path.filename(), "logo@3x.png");
  EXPECT_EQ(assets.image("photo")->scale, 1);
  // Variant names, path forms and the empty key all miss, even though files behind some of them
  // exist.
  for (const char* missing : {"notes", "logo@2x", "../bundle/Assets/logo", "Assets/logo", ""}) {
    EXPECT_FALSE(assets.image(missing)) << missing;
  }

  EXPECT_EQ(assets.data("spinner"), Bytes({'G', 'I', 'F', '8', '9', 'a', 0, 1}));
  for (const char* missing : {".hidden", "linked", "../../secret", "spinner.gif"}) EXPECT_FALSE(assets.data(missing)) << missing;

  // The components of the rgb object are taken as given, and alpha defaults to 1.
  EXPECT_EQ(assets.color("rgb"), (std::array<double, 4>{0.5, 1, 0, 1}));
  // An eight-digit hex colour carries alpha in its last pair: 0x80 is 128, so alpha is 128/255.
  EXPECT_NEAR((*assets.color("translucent"))[3], 128 / 255.0, 1e-12);
  // Blue in "#336699" is 0x99, which is 153/255 or 0.6.
  EXPECT_NEAR((*assets.color("brand"))[2], 0x99 / 255.0, 1e-12);
  // Too few digits, a colour name, an object missing channels, a key with a slash and an absent
  // key each give nothing.
  for (const char* refused : {"short", "word", "partial", "bad/key", "missing"}) EXPECT_FALSE(assets.color(refused)) << refused;
}

TEST(AssetCatalog, KeysArePlainNames) {
  for (const char* key : {"logo", "brand.primary", "a b", "x@2"}) EXPECT_TRUE(AssetCatalog::isKey(key)) << key;
  for (const std::string& key : {std::string(), std::string(".hidden"), std::string("a/b"), std::string("a\\b"),
                                std::string("a\0b", 3), std::string("..")}) {
    EXPECT_FALSE(AssetCatalog::isKey(key)) << key;
  }
}

TEST(AssetCatalog, AMalformedColourFileIsLoggedAndGivesNoColours) {
  Quellora::testing::TemporaryFolder folder;
  // The text is cut off after the first key, so it is not valid JSON.
  write(folder.path() / "Assets" / "Colors.json", "{\"brand\": ");
  Quellora::testing::LogCapture log;
  const AssetCatalog assets(folder.path());
  EXPECT_FALSE(assets.color("brand"));
  // Exactly one line is logged on the "assets" channel.
  EXPECT_EQ(log.messages("assets").size(), 1u);
  // A root folder that does not exist gives an empty catalog and does not throw.
  const AssetCatalog empty(folder.path() / "none");
  EXPECT_FALSE(empty.image("logo"));
}

TEST(AssetCatalog, TheKitsOwnResourcesParse) {
  Quellora::testing::LogCapture log;
  // Loads the project's own resources folder, found through QUELLORA_SOURCE_DIR when it is set and
  // the working folder otherwise; any asset log line means a shipped file failed to parse.
  const AssetCatalog kit(fs::path(std::getenv("QUELLORA_SOURCE_DIR") ? std::getenv("QUELLORA_SOURCE_DIR") : ".") /
                         "resources");
  EXPECT_TRUE(log.messages("assets").empty());
}
