#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "quellora/Bytes.h"

namespace Quellora::platform {

// The assets of a bundle folder, found by opaque key, never by path:
//   Assets/<key>[@2x|@3x].png|.jpg|.jpeg   images (the suffix sets the scale)
//   Assets/Colors.json                      colour sets: {"<key>": "#RRGGBB[AA]"} or
//                                           {"<key>": {"red": 0-1, "green", "blue", "alpha"}}
//   Assets/Data/<key>.<extension>           data sets (raw bytes)
// The index is read once. Symbolic links and files whose names are not keys are
// left out, so a key never reaches a file outside the folder.
class AssetCatalog {
 public:
  struct ImageFile {
    std::filesystem::path path;
    double scale = 1;
  };

  explicit AssetCatalog(const std::filesystem::path& bundleRoot);

  // A key is a plain name: not empty, no '/', '\\' or NUL, no leading dot.
  static bool isKey(const std::string& key);

  // The image for `key`; with several scales, the highest.
  std::optional<ImageFile> image(const std::string& key) const;
  // RGBA components (extended sRGB) of a colour set.
  std::optional<std::array<double, 4>> color(const std::string& key) const;
  std::optional<Bytes> data(const std::string& key) const;

 private:
  std::map<std::string, ImageFile> images_;
  std::map<std::string, std::array<double, 4>> colors_;
  std::map<std::string, std::filesystem::path> data_;
};

}  // namespace Quellora::platform
