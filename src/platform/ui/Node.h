#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "quellora/platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/State.h"

namespace Quellora::platform::ui {

class Canvas;
class Node;

// A shadow cast by a node's drawing: its alpha blurred by `radius`, painted in
// `color` at (x, y) below it.
struct Shadow {
  Color color;
  double radius = 0;
  double x = 0;
  double y = 0;
};

// The screen a tree is laid out on.
struct ScreenInfo {
  Size size;
  EdgeInsets insets;
  Rect safeRect() const {
    return {{insets.leading, insets.top},
            {size.width - insets.leading - insets.trailing, size.height - insets.top - insets.bottom}};
  }
};

enum class Axis { vertical, horizontal };

class Node;

// A render property of a node that animates (opacity, effects, colours, stroke,
// trim, transitions): its key (identity and property), the value the view asks
// for, and how a sampled value is shown. Opacity values multiply.
struct AnimatedValue {
  std::string key;
  std::vector<double> target;
  std::function<void(Node&, const std::vector<double>&)> show;
  // Where a newly inserted node starts when the insertion is animated.
  std::optional<std::vector<double>> inserted{};
};

// A laid-out primitive, rebuilt at each update: answers sizeThatFits (memoised
// per layout pass), then is placed in a global rect.
class Node : public std::enable_shared_from_this<Node> {
 public:
  explicit Node(std::string nodeKind) : kind(std::move(nodeKind)) {}
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Size sizeThatFits(const Proposal& proposal);
  void place(const Rect& rect);
  void clearLayout();

  // Text for dumps: the kind's own details.
  virtual std::string details() const { return {}; }
  // Whether the node itself shows something a tap can hit.
  virtual bool isOpaqueToTaps() const { return false; }
  // A spacer or divider learns the axis of the stack holding it.
  virtual void setStackAxis(Axis) {}
  // The transform (in global coordinates) this node applies to its subtree.
  virtual Affine effect() const { return {}; }
  // Draws what the node itself shows; the renderer draws its children after it.
  virtual void draw(Canvas&) const {}
  // Where that drawing may reach, in the frame's coordinates: the frame, or more
  // (a stroke centred on an outline that meets the frame reaches past it).
  virtual Rect inkBounds() const { return frame; }
  // Children in drawing order: by zIndex, ties in source order.
  std::vector<Node*> drawingOrder() const;

  std::string kind;
  std::vector<std::string> owners;  // composite types whose body made this node
  std::string testId;
  std::vector<std::shared_ptr<Node>> children;
  Node* parent = nullptr;
  const ScreenInfo* screen = nullptr;

  Rect frame;
  bool enabled = true;
  double opacity = 1;
  bool clips = false;
  double zIndex = 0;
  int gridColumns = 1;
  bool isButton = false;
  std::function<void()> action;
  // The animation tag of a change shown in this update (from .animation(a, value:)).
  std::optional<Animation> animation;
  // Focus: the binding of .focused() and the identity it was built at.
  std::optional<Binding<bool>> focus;
  std::string focusPath;
  std::string accessibilityLabel;
  std::string accessibilityHint;
  // A control's value (a progress fraction); absent elsewhere.
  std::optional<double> value;
  // Render properties sampled on the clock; shown in order (the outermost last).
  std::vector<AnimatedValue> animated;
  // One of them is animating: sampled a step later, the node shows another value.
  bool animating = false;
  // Content on a material: blended into it as the platform's vibrancy does.
  bool vibrant = false;
  // A removed subtree still fading out: drawn, never hit.
  bool ghost = false;
  // False: the subtree is drawn but taps pass through it.
  bool hitTesting = true;
  // Drawing effects: nested shadows (each shadows the node with the ones before),
  // a shape whose outline clips, a view whose alpha masks. Both are laid out in the frame.
  std::vector<Shadow> shadows;
  std::shared_ptr<Node> clipShape;
  std::shared_ptr<Node> mask;

 protected:
  virtual Size measure(const Proposal& proposal) = 0;
  virtual void placeChildren() {}

 private:
  std::map<Proposal, Size> cache_;
};

using NodePtr = std::shared_ptr<Node>;

}  // namespace Quellora::platform::ui
