/*
 * Memoises measurement and places nodes. sizeThatFits cleans the proposal, looks it up in the
 * node's cache and calls the subclass's measure only on a miss, then stores the cleaned answer.
 * clearLayout empties the caches through the tree, clip shapes and masks included. place stores a
 * sanitized frame, lets the subclass place the children, then centres the clip shape and the mask
 * in the frame.
 */
#include "platform/ui/Node.h"

#include <algorithm>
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
  // Cleaning before the lookup makes proposals that differ only in NaN or negative values share
  // one cache entry; positive infinity is kept because it means unlimited.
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
  for (Node* layer : {clipShape.get(), mask.get()}) {
    if (!layer) continue;
    const Size s = layer->sizeThatFits({frame.size.width, frame.size.height});
    layer->place({{frame.origin.x + (frame.size.width - s.width) / 2, frame.origin.y + (frame.size.height - s.height) / 2}, s});
  }
}

std::vector<Node*> Node::drawingOrder() const {
  std::vector<Node*> order;
  for (auto& child : children) order.push_back(child.get());
  std::stable_sort(order.begin(), order.end(), [](Node* a, Node* b) { return a->zIndex < b->zIndex; });
  return order;
}

void Node::clearLayout() {
  cache_.clear();
  for (auto& child : children) child->clearLayout();
  for (Node* layer : {clipShape.get(), mask.get()}) {
    if (layer) layer->clearLayout();
  }
}

}  // namespace Quellora::platform::ui
