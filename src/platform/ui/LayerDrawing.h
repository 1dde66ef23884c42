#pragma once

#include <optional>

#include "platform/imaging/Image.h"
#include "quellora/platform/ui/Color.h"
#include "platform/ui/Layer.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace Quellora::platform::ui {

// Draws a layer tree in the context's current space (the root's superlayer space).
void drawLayer(cairo_t* cr, const Layer& layer);
// An image scaled into `rect` (aspect fit, or fill cropped by the clip); a
// template image fills its alpha with `templateColor`.
void drawImage(cairo_t* cr, const imaging::Image& image, const Rect& rect, bool fill,
               const std::optional<Color>& templateColor);
// Paints `color` through the alpha of `shape`, blurred by `radius` (three box passes).
void paintBlurred(cairo_t* cr, cairo_pattern_t* shape, const Color& color, double radius);

}  // namespace Quellora::platform::ui
