/*
 * Draws the named host asset in template mode, so only its shape shows, painted in the stored
 * colour.
 */
#include "theme/ThemedIcon.h"

#include "platform/ui/Image.h"

namespace Quellora {

using platform::ui::Image;
using platform::ui::ImageRenderingMode;

platform::ui::View ThemedIcon::body(platform::ui::Ctx&) const {
  return Image::hostAsset(imageName).renderingMode(ImageRenderingMode::template_).foregroundColor(color);
}

}  // namespace Quellora
