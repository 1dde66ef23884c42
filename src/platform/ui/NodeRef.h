#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "quellora/platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ShapeStyle.h"

namespace Quellora::platform::ui {

class Node;

struct FontUse {
  std::string face;  // for example "Lato Semibold"
  double requestedSize = 0;
  double usedSize = 0;
};

// A node of the current tree as a test sees it.
class NodeRef {
 public:
  // Keeps the node's whole tree alive, so that its ancestors stay readable after
  // an update replaces the tree (a tap's target, for example).
  explicit NodeRef(std::shared_ptr<Node> node);

  const std::string& kind() const;
  const std::string& testId() const;
  // The composite types whose body made the node, outermost first.
  const std::vector<std::string>& owners() const;
  Rect frame() const;
  // The frame as drawn: through the effects of the node and its ancestors (bounding box).
  Rect drawnBounds() const;
  const std::string& accessibilityLabel() const;
  const std::string& accessibilityHint() const;
  // Text of a Text node; empty elsewhere.
  std::string text() const;
  std::optional<FontUse> font() const;
  int lineCount() const;
  bool isEllipsized() const;
  std::optional<Color> foreground() const;
  // A shape's fill (its foreground colour when unstyled) and its whole drawing.
  std::optional<ShapeStyle> fill() const;
  std::optional<ShapeDrawing> shapeDrawing() const;
  // An image's source ("kitAsset:logo", "symbol:checkmark", ...); empty elsewhere.
  std::string imageSource() const;
  double effectiveOpacity() const;
  bool isEnabled() const;
  // Inside a removed subtree that is still fading out: drawn, but takes no taps.
  bool isGhost() const;
  // The animation tag of the change this node shows, if any.
  std::optional<Animation> animation() const;
  std::vector<NodeRef> children() const;
  std::optional<NodeRef> parent() const;

  Node& node() const { return *node_; }
  const std::shared_ptr<Node>& shared() const { return node_; }
  bool operator==(const NodeRef& other) const { return node_ == other.node_; }

 private:
  std::shared_ptr<Node> node_;
  std::shared_ptr<Node> root_;
};

}  // namespace Quellora::platform::ui
