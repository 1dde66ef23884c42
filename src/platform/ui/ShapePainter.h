#pragma once

#include <cairo.h>

#include <array>

#include "platform/ui/Nodes.h"

namespace Quellora::platform::ui {

// Adds a rectangle with rounded corners (clockwise from the top leading one; each
// radius at most half the shorter side) to the current path.
void addRoundedRect(cairo_t* cr, const Rect& r, std::array<double, 4> radii);
// Appends the outline of `path` to the current path of `cr`.
void addPath(cairo_t* cr, const PathData& path);
// Makes the outline of a shape node (a colour's is its frame) the current path:
// in its frame less its inset and `extraInset`.
void addOutline(cairo_t* cr, const ShapeNode& shape, double extraInset = 0);

// Whether the point (in the shape's coordinates) lies inside its outline.
bool outlineContains(const ShapeNode& shape, Point point);

// Replaces the current path by the part from `from` to `to` (fractions of its
// flattened length).
void trimPath(cairo_t* cr, double from, double to);

}  // namespace Quellora::platform::ui
