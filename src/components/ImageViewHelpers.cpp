/*
 * Sets template tinting and a centred box on an image view. The proportional helper derives a
 * width and height from the image's aspect ratio and hands them to centerInSuperview.
 */
#include "components/ImageViewHelpers.h"

namespace Quellora {
using namespace platform::ui;

void applyIconTheme(ImageView& view, const Color& iconColor) {
  if (view.image.isEmpty()) return;
  view.templateRendering = true;
  view.tintColor = iconColor;
}

void centerInSuperview(ImageView& view, double width, double height) { view.centeredSize = Size{width, height}; }

void centerWithProportionalSize(ImageView& view, double maxWidth, double maxHeight) {
  if (view.image.isEmpty()) return;
  const auto size = view.image.size();
  // For example, a 200 x 100 image has aspect 2. With a 300 x 100 limit it first gets 300 x 150;
  // 150 exceeds 100, so it becomes 200 x 100.
  const double aspect = size.width / size.height;
  double width = maxWidth, height = maxWidth / aspect;
  if (maxHeight < height) {
    height = maxHeight;
    width = maxHeight * aspect;
  }
  centerInSuperview(view, width, height);
}

}  // namespace Quellora
