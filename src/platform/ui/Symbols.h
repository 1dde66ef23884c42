#pragma once

#include <optional>
#include <string>

#include "platform/ui/Geometry.h"

typedef struct _cairo cairo_t;

namespace Quellora::platform::ui {

// Our own small set of vector symbols, drawn with Cairo paths (no icon artwork).
// The width / height of a known symbol; absent for an unknown name.
std::optional<double> symbolAspect(const std::string& name);
// Draws the symbol filling `box` in the current source.
void drawSymbol(cairo_t* cr, const std::string& name, const Rect& box);

}  // namespace Quellora::platform::ui
