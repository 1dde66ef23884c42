#pragma once

#include "quellora/platform/ui/Color.h"
#include "platform/ui/ImageView.h"

namespace Quellora {

// With an image: draws it as a template in `iconColor`; without one, changes nothing.
void applyIconTheme(platform::ui::ImageView& view, const platform::ui::Color& iconColor);
// Draws the image in a width x height box centred where the view is placed.
void centerInSuperview(platform::ui::ImageView& view, double width, double height);
// With an image: centres the largest box of the image's proportions that is
// maxWidth wide, or maxHeight high when that is smaller; without one, nothing.
void centerWithProportionalSize(platform::ui::ImageView& view, double maxWidth, double maxHeight);

}  // namespace Quellora
