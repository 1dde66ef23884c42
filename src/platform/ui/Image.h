#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageSource.h"
#include "platform/ui/View.h"

namespace Quellora::platform::ui {

enum class ImageRenderingMode { original, template_ };

struct ImageContent {
  ImageSource source;
  bool resizable = false;
  std::optional<ImageRenderingMode> renderingMode;  // absent: template for symbols, original otherwise
};

// A picture: an asset of the kit's or the host's bundle (by opaque key; "@2x" and
// "@3x" files set the scale), a file, a bitmap, a symbol of our own vector set
// (sized by the font; an unknown name is an empty image) or frames shown in turn.
// Natural size unless resizable; a template draws its alpha in the foreground colour.
class Image : public View {
 public:
  static Image kitAsset(std::string key);
  static Image hostAsset(std::string key);
  static Image file(std::filesystem::path path);
  static Image bitmap(std::shared_ptr<const imaging::Bitmap> bitmap, double scale = 1);
  static Image symbol(std::string name);
  // Frame ⌊(t − start) / secondsPerFrame⌋ mod n at clock time t, from when the image appeared.
  static Image animated(std::vector<Image> frames, double secondsPerFrame);

  Image resizable() const;
  Image renderingMode(ImageRenderingMode mode) const;
  const ImageContent& content() const { return *content_; }

 private:
  explicit Image(std::shared_ptr<const ImageContent> content);
  static Image from(ImageSource source);

  std::shared_ptr<const ImageContent> content_;
};

}  // namespace Quellora::platform::ui
