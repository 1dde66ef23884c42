#pragma once

#include <cairo.h>

#include "platform/ui/Nodes.h"

namespace Quellora::platform::ui {

// Makes the outline of a shape node (a colour's is its frame) the current path:
// in its frame less its inset and `extraInset`.
void addOutline(cairo_t* cr, const ShapeNode& shape, double extraInset = 0);

// Replaces the current path by the part from `from` to `to` (fractions of its
// flattened length).
void trimPath(cairo_t* cr, double from, double to);

}  // namespace Quellora::platform::ui
