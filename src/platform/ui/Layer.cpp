#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>

namespace Quellora::platform::ui {

Rect Layer::frame() const {
  const Size size = bounds.size;
  return {{position.x - anchorPoint.x * size.width, position.y - anchorPoint.y * size.height}, size};
}

void Layer::setFrame(const Rect& rect) {
  bounds.size = {sanitizedSize(rect.size.width), sanitizedSize(rect.size.height)};
  position = {rect.origin.x + anchorPoint.x * bounds.size.width, rect.origin.y + anchorPoint.y * bounds.size.height};
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) { insertSublayer(std::move(layer), sublayers_.size()); }

void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index) {
  if (!layer || layer.get() == this) return;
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
  for (auto& layer : sublayers_) layer->superlayer_ = nullptr;
  sublayers_.clear();
}

std::shared_ptr<Layer> Layer::find(const std::string& layerName) {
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
  const double c = std::cos(zRotation), s = std::sin(zRotation);
  return {position.x + c * x - s * y, position.y + s * x + c * y};
}

}  // namespace Quellora::platform::ui
