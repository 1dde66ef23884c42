/*
 * Implements the layer tree's geometry and structure. A layer's frame is derived from its bounds
 * size, its position and its anchor point, and setting the frame moves the position so that the
 * anchor keeps the same unit point. Each parent holds its sublayers by shared pointer, and each
 * child keeps a raw back pointer to its superlayer, so inserting and removing update both sides
 * together. LayerPath builds rectangles, rounded rectangles and ellipses from move, line and cubic
 * elements, and it reports the box around their points.
 */
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quellora::platform::ui {

// Example: a bounds size of 100x40, anchor (0.5, 0.5) and position (200, 100) give a frame origin
// of (150, 80).
Rect Layer::frame() const {
  const Size size = bounds.size;
  return {{position.x - anchorPoint.x * size.width, position.y - anchorPoint.y * size.height}, size};
}

void Layer::setFrame(const Rect& rect) {
  // The size passes through sanitizedSize first, and the position is derived from that sanitized
  // size, so frame() reads back the same rectangle.
  bounds.size = {sanitizedSize(rect.size.width), sanitizedSize(rect.size.height)};
  position = {rect.origin.x + anchorPoint.x * bounds.size.width, rect.origin.y + anchorPoint.y * bounds.size.height};
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) { insertSublayer(std::move(layer), sublayers_.size()); }

void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index) {
  if (!layer || layer.get() == this) return;
  // Detaching first means that re-adding a layer to its current parent moves it instead of listing
  // it twice; an index past the end appends.
  layer->removeFromSuperlayer();
  layer->superlayer_ = this;
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(std::min(index, sublayers_.size())),
                    std::move(layer));
}

void Layer::removeFromSuperlayer() {
  if (!superlayer_) return;
  auto& siblings = superlayer_->sublayers_;
  std::erase_if(siblings, [this](const auto& layer) { return layer.get() == this; });
  superlayer_ = nullptr;
}

void Layer::removeAllSublayers() {
  // Children are detached before the list is cleared, so none is left pointing at this layer as
  // its superlayer.
  for (auto& layer : sublayers_) layer->superlayer_ = nullptr;
  sublayers_.clear();
}

std::shared_ptr<Layer> Layer::find(const std::string& layerName) {
  // shared_from_this requires this layer to be owned by a shared_ptr.
  if (name == layerName) return shared_from_this();
  for (auto& layer : sublayers_) {
    if (auto found = layer->find(layerName)) return found;
  }
  return nullptr;
}

Point Layer::toSuperlayer(Point p) const {
  // Into anchor-relative space, rotate, then to the position.
  const double ax = bounds.origin.x + anchorPoint.x * bounds.size.width;
  const double ay = bounds.origin.y + anchorPoint.y * bounds.size.height;
  const double x = p.x - ax, y = p.y - ay;
  // Example: with zRotation π/2 (c = 0, s = 1), anchor-relative (10, 0) becomes (0, 10) before the
  // position is added.
  const double c = std::cos(zRotation), s = std::sin(zRotation);
  return {position.x + c * x - s * y, position.y + s * x + c * y};
}

void LayerPath::addRect(const Rect& r) {
  moveTo(r.origin);
  lineTo({r.origin.x + r.size.width, r.origin.y});
  lineTo({r.origin.x + r.size.width, r.origin.y + r.size.height});
  lineTo({r.origin.x, r.origin.y + r.size.height});
  close();
}

namespace {
// The Bézier handle length of a quarter circle of radius 1.
constexpr double kappa = 0.5522847498;
}  // namespace

void LayerPath::addRoundedRect(const Rect& r, double radius) {
  // Example: a 40x20 rect with radius 15 gets 10, which gives a full pill.
  const double rr = std::clamp(radius, 0.0, std::min(r.size.width, r.size.height) / 2);
  if (rr <= 0) return addRect(r);
  const double x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height, k = rr * kappa;
  moveTo({x0 + rr, y0});
  lineTo({x1 - rr, y0});
  // Each corner is one cubic whose handles lie k = radius·kappa along the edges; the path runs
  // clockwise on screen, starting on the top edge.
  curveTo({x1 - rr + k, y0}, {x1, y0 + rr - k}, {x1, y0 + rr});
  lineTo({x1, y1 - rr});
  curveTo({x1, y1 - rr + k}, {x1 - rr + k, y1}, {x1 - rr, y1});
  lineTo({x0 + rr, y1});
  curveTo({x0 + rr - k, y1}, {x0, y1 - rr + k}, {x0, y1 - rr});
  lineTo({x0, y0 + rr});
  curveTo({x0, y0 + rr - k}, {x0 + rr - k, y0}, {x0 + rr, y0});
  close();
}

void LayerPath::addEllipse(const Rect& r) {
  const double cx = r.origin.x + r.size.width / 2, cy = r.origin.y + r.size.height / 2;
  const double rx = r.size.width / 2, ry = r.size.height / 2, kx = rx * kappa, ky = ry * kappa;
  // The path starts at the rightmost point and draws four quarter arcs, with the handles scaled by
  // kappa separately on each axis.
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
  close();
}

Rect LayerPath::boundingBox() const {
  // The extremes start as inverted infinities. Curve handles count as points too, so the box can
  // be wider than the drawn curve.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Element& e : elements_) {
    for (const Point& p : e.points) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
  }
  // A path with no points returns a default Rect.
  if (x0 > x1) return {};
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

}  // namespace Quellora::platform::ui
