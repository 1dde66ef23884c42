#include "platform/ui/Node.h"

#include <cmath>

namespace Quellora::platform::ui {

namespace {
std::optional<double> cleanAxis(const std::optional<double>& v) {
  if (!v) return std::nullopt;
  if (std::isinf(*v) && *v > 0) return v;
  return sanitizedSize(*v);
}
// An answer may be unlimited (to an unlimited proposal); NaN and negatives are 0.
double answered(double v) { return std::isinf(v) && v > 0 ? v : sanitizedSize(v); }
}  // namespace

Size Node::sizeThatFits(const Proposal& raw) {
  const Proposal proposal{cleanAxis(raw.width), cleanAxis(raw.height)};
  if (auto it = cache_.find(proposal); it != cache_.end()) return it->second;
  Size size = measure(proposal);
  size = {answered(size.width), answered(size.height)};
  cache_.emplace(proposal, size);
  return size;
}

void Node::place(const Rect& rect) {
  frame = {rect.origin, {sanitizedSize(rect.size.width), sanitizedSize(rect.size.height)}};
  placeChildren();
}

void Node::clearLayout() {
  cache_.clear();
  for (auto& child : children) child->clearLayout();
}

}  // namespace Quellora::platform::ui
