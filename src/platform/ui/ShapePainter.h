#pragma once

#include <cairo.h>

#include "platform/ui/Nodes.h"

namespace Quellora::platform::ui {

// Makes the outline of a shape node (a colour's is its frame) the current path:
// in its frame less its inset and `extraInset`.
void addOutline(cairo_t* cr, const ShapeNode& shape, double extraInset = 0);

// Whether the point (in the shape's coordinates) lies inside its outline.
bool outlineContains(const ShapeNode& shape, Point point);

// Replaces the current path by the part from `from` to `to` (fractions of its
// flattened length).
void trimPath(cairo_t* cr, double from, double to);

}  // namespace Quellora::platform::ui
