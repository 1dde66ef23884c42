#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/Node.h"

namespace Quellora::platform::ui {

// One picture an image node can show: pixels, or a symbol drawn in the foreground.
struct ImageFace {
  std::shared_ptr<const ImagePixels> pixels;
  std::string symbol;
  Size size;
};

// An image: its natural size (the first face's), or the proposal when resizable;
// empty (size 0) without faces. Several faces take turns on the clock.
class ImageNode final : public Node {
 public:
  ImageNode(ImageSource imageSource, std::vector<ImageFace> imageFaces)
      : Node("Image"), source(std::move(imageSource)), faces(std::move(imageFaces)) {}
  bool isOpaqueToTaps() const override { return !faces.empty(); }
  std::string details() const override { return source.describe(); }
  void draw(Canvas& canvas) const override;
  // The face shown at clock time `t`.
  const ImageFace* faceAt(TimePoint t) const;
  // Whether the faces take turns.
  bool takesTurns() const;

  ImageSource source;
  std::vector<ImageFace> faces;
  double secondsPerFrame = 0;
  TimePoint start{};
  bool resizable = false;
  bool isTemplate = false;
  Color foreground;

 protected:
  Size measure(const Proposal& p) override;
};

}  // namespace Quellora::platform::ui
