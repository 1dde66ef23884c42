#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Quellora::platform::imaging {
class Bitmap;
}

namespace Quellora::platform::ui {

// Where an image's pixels come from.
struct ImageSource {
  enum class Kind { kitAsset, hostAsset, file, bitmap, symbol, animated };
  Kind kind = Kind::symbol;
  // The asset key, file path or symbol name.
  std::string name{};
  std::shared_ptr<const imaging::Bitmap> bitmap{};
  double bitmapScale = 1;
  std::vector<ImageSource> frames{};
  double secondsPerFrame = 0;

  // For dumps and queries: "kitAsset:logo", "symbol:checkmark", "animated(3)".
  std::string describe() const;
};

}  // namespace Quellora::platform::ui
