/*
 * Reads a node's properties for tests. Each ref holds the node and the root of its tree, so
 * ancestors reached through raw parent pointers stay alive after the tree is replaced. Text, font,
 * shape and image queries downcast the node, and for other kinds they give empty or absent
 * answers. Opacity, enabled state and ghost state are gathered up the parent chain.
 */
#include "platform/ui/NodeRef.h"

#include "platform/ui/ImageNode.h"
#include "platform/ui/Nodes.h"

#include <algorithm>
#include <cmath>

namespace Quellora::platform::ui {

NodeRef::NodeRef(std::shared_ptr<Node> node) : node_(std::move(node)) {
  Node* top = node_.get();
  while (top && top->parent) top = top->parent;
  if (top) root_ = top->shared_from_this();
}

const std::string& NodeRef::kind() const { return node_->kind; }
const std::string& NodeRef::testId() const { return node_->testId; }
const std::vector<std::string>& NodeRef::owners() const { return node_->owners; }
Rect NodeRef::frame() const { return node_->frame; }

Rect NodeRef::drawnBounds() const {
  const Rect f = node_->frame;
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (Point p : {f.origin, Point{f.origin.x + f.size.width, f.origin.y}, Point{f.origin.x, f.origin.y + f.size.height},
                  Point{f.origin.x + f.size.width, f.origin.y + f.size.height}}) {
    // Each corner is mapped through the node's own effect first, then through each ancestor's. The
    // box of the four results is taken, so a rotated frame gives a larger axis-aligned box.
    for (const Node* n = node_.get(); n; n = n->parent) p = n->effect().apply(p);
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

const std::string& NodeRef::accessibilityLabel() const { return node_->accessibilityLabel; }
const std::string& NodeRef::accessibilityHint() const { return node_->accessibilityHint; }

std::string NodeRef::text() const {
  auto* text = dynamic_cast<const TextNode*>(node_.get());
  return text ? text->request.text : std::string();
}

std::optional<FontUse> NodeRef::font() const {
  auto* text = dynamic_cast<const TextNode*>(node_.get());
  if (!text) return std::nullopt;
  return FontUse{text->shown().face, text->shown().requestedSize, text->shown().usedSize};
}

int NodeRef::lineCount() const {
  auto* text = dynamic_cast<const TextNode*>(node_.get());
  return text ? text->shown().lineCount : 0;
}

bool NodeRef::isEllipsized() const {
  auto* text = dynamic_cast<const TextNode*>(node_.get());
  return text && text->shown().ellipsized;
}

std::optional<Color> NodeRef::foreground() const {
  auto* text = dynamic_cast<const TextNode*>(node_.get());
  if (!text) return std::nullopt;
  return text->foreground;
}

std::optional<ShapeStyle> NodeRef::fill() const {
  auto* shape = dynamic_cast<const ShapeNode*>(node_.get());
  if (!shape) return std::nullopt;
  // A shape without an explicit fill reports its foreground.
  return shape->drawing.fill.value_or(shape->foreground);
}

std::optional<ShapeDrawing> NodeRef::shapeDrawing() const {
  auto* shape = dynamic_cast<const ShapeNode*>(node_.get());
  if (!shape) return std::nullopt;
  return shape->drawing;
}

std::string NodeRef::imageSource() const {
  auto* image = dynamic_cast<const ImageNode*>(node_.get());
  return image ? image->source.describe() : std::string();
}

double NodeRef::effectiveOpacity() const {
  double opacity = 1;
  // Opacities multiply: 0.5 on the node under a parent at 0.5 gives 0.25.
  for (const Node* n = node_.get(); n; n = n->parent) opacity *= n->opacity;
  return opacity;
}

bool NodeRef::isEnabled() const {
  for (const Node* n = node_.get(); n; n = n->parent) {
    // A disabled ancestor disables every node beneath it.
    if (!n->enabled) return false;
  }
  return true;
}

bool NodeRef::isGhost() const {
  for (const Node* n = node_.get(); n; n = n->parent) {
    // Being inside any ghost subtree marks the node as a ghost.
    if (n->ghost) return true;
  }
  return false;
}

std::optional<Animation> NodeRef::animation() const { return node_->animation; }

std::vector<NodeRef> NodeRef::children() const {
  std::vector<NodeRef> refs;
  // Each child's ref finds the same root again by walking up from the child.
  for (auto& child : node_->children) refs.emplace_back(child);
  return refs;
}

std::optional<NodeRef> NodeRef::parent() const {
  if (!node_->parent) return std::nullopt;
  // The parent is shared through shared_from_this, so it must be owned by a shared_ptr, as every
  // node in the tree is held.
  return NodeRef(node_->parent->shared_from_this());
}

}  // namespace Quellora::platform::ui
