#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Node.h"
#include "platform/ui/PathData.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/View.h"

namespace Quellora::platform::ui {

struct GeometryProxy;

// Lays a subtree out on `screen` (its safe area and edges) from now on.
void seeScreen(Node& node, const ScreenInfo* screen);

// The origin that puts `size` at `alignment` inside `area`.
Point alignedOrigin(const Size& size, const Rect& area, const Alignment& alignment);

class EmptyNode final : public Node {
 public:
  EmptyNode() : Node("Empty") {}

 protected:
  Size measure(const Proposal&) override { return {}; }
};

// Shapes and colours: they take the proposal (10 on an absent axis).
class ShapeNode final : public Node {
 public:
  ShapeNode(std::string shapeKind, ShapeDrawing shapeDrawing, Color shapeForeground)
      : Node(std::move(shapeKind)), drawing(std::move(shapeDrawing)), foreground(std::move(shapeForeground)) {}
  bool isOpaqueToTaps() const override;
  std::string details() const override;
  void draw(Canvas& canvas) const override;
  Rect inkBounds() const override;
  // Whether it is filled with a material (and not stroked).
  bool fillsWithMaterial() const;

  ShapeDrawing drawing;
  Color foreground;  // what a ForegroundStyle (and an unstyled shape) draws with
  std::array<double, 4> cornerRadii{};  // top-leading, top-trailing, bottom-leading, bottom-trailing
  CornerStyle cornerStyle = CornerStyle::circular;
  // A Path shape's outline for its (inset) frame; absent draws nothing.
  std::function<std::optional<PathData>(const Rect&)> path;

 protected:
  Size measure(const Proposal& p) override;
};

class SpacerNode final : public Node {
 public:
  explicit SpacerNode(double minLength) : Node("Spacer"), minLength_(sanitizedSize(minLength)) {}
  void setStackAxis(Axis axis) override { axis_ = axis; }

 protected:
  Size measure(const Proposal& p) override;

 private:
  double minLength_;
  std::optional<Axis> axis_;
};

// A leaf sized by a rule of its own (dividers); it learns the
// axis of the stack holding it.
class LeafNode final : public Node {
 public:
  using Rule = Size (*)(const Proposal&, Axis stackAxis);
  LeafNode(std::string leafKind, Rule rule) : Node(std::move(leafKind)), rule_(rule) {}
  void setStackAxis(Axis axis) override { axis_ = axis; }

 protected:
  Size measure(const Proposal& p) override { return rule_(p, axis_); }

 private:
  Rule rule_;
  Axis axis_ = Axis::vertical;
};

class TextNode final : public Node {
 public:
  TextNode(TextRequest text, Color color) : Node("Text"), request(std::move(text)), foreground(std::move(color)) {}
  bool isOpaqueToTaps() const override { return !request.text.empty(); }
  std::string details() const override;
  void draw(Canvas& canvas) const override;
  // The measurement for the placed frame, and the request that gave it.
  const TextMeasurement& shown() const { return shown_; }
  const TextRequest& shownRequest() const { return shownRequest_; }

  TextRequest request;
  Color foreground;

 protected:
  Size measure(const Proposal& p) override;
  void placeChildren() override;

 private:
  struct Measured {
    Size size;
    TextMeasurement measurement;
    Proposal proposal;
  };
  std::vector<Measured> measured_;
  TextMeasurement shown_;
  TextRequest shownRequest_;
};

class StackNode final : public Node {
 public:
  StackNode(Axis axis, double alignment, double spacing);

 protected:
  Size measure(const Proposal& p) override { return arrange(p, nullptr); }
  void placeChildren() override;

 private:
  Size arrange(const Proposal& p, std::vector<Size>* answers);

  Axis axis_;
  double alignment_;
  double spacing_;
};

class ZStackNode final : public Node {
 public:
  explicit ZStackNode(Alignment alignment, std::string stackKind = "ZStack")
      : Node(std::move(stackKind)), alignment_(alignment) {}

 protected:
  Size measure(const Proposal& p) override;
  void placeChildren() override;

 private:
  Alignment alignment_;
};

// One child, laid out by a rule of its own.
class WrapperNode : public Node {
 public:
  WrapperNode(std::string wrapperKind, NodePtr child);
  Node& child() const { return *children.front(); }
};

enum class ContentMode { fit, fill };

class AspectRatioNode final : public WrapperNode {
 public:
  AspectRatioNode(NodePtr child, std::optional<double> ratio, ContentMode mode);

 protected:
  Size measure(const Proposal& p) override;
  void placeChildren() override;

 private:
  std::optional<double> ratio_;
  ContentMode mode_;
};

class PaddingNode final : public WrapperNode {
 public:
  PaddingNode(NodePtr child, EdgeInsets insets);
  std::string details() const override;

 protected:
  Size measure(const Proposal& p) override;
  void placeChildren() override;

 private:
  Proposal inner(const Proposal& p) const;
  EdgeInsets insets_;
};

class FrameNode final : public WrapperNode {
 public:
  FrameNode(NodePtr child, FrameSize size);

 protected:
  Size measure(const Proposal& p) override;
  void placeChildren() override;

 private:
  FrameSize size_;
};

class FlexibleFrameNode final : public WrapperNode {
 public:
  FlexibleFrameNode(NodePtr child, FlexibleFrame flexible);

 protected:
  Size measure(const Proposal& p) override;
  void placeChildren() override;

 private:
  FlexibleFrame frame_;
};

class FixedSizeNode final : public WrapperNode {
 public:
  FixedSizeNode(NodePtr child, bool horizontal, bool vertical)
      : WrapperNode("FixedSize", std::move(child)), horizontal_(horizontal), vertical_(vertical) {}

 protected:
  Size measure(const Proposal& p) override { return child().sizeThatFits(inner(p)); }
  void placeChildren() override;

 private:
  Proposal inner(const Proposal& p) const {
    return {horizontal_ ? std::nullopt : p.width, vertical_ ? std::nullopt : p.height};
  }
  bool horizontal_;
  bool vertical_;
};

// Passes the proposal through; the child fills the frame (buttons, navigation, ignoresSafeArea).
class PassNode : public WrapperNode {
 public:
  using WrapperNode::WrapperNode;

 protected:
  Size measure(const Proposal& p) override { return child().sizeThatFits(p); }
  void placeChildren() override;
};

class IgnoresSafeAreaNode final : public PassNode {
 public:
  IgnoresSafeAreaNode(NodePtr child, Edges edges) : PassNode("IgnoresSafeArea", std::move(child)), edges_(edges) {}

 protected:
  void placeChildren() override;

 private:
  Edges edges_;
};

// The content an animatable modifier built for one value; `sampled` is the value
// the host shows now: when they differ, the content is built again.
class AnimatableDataNode final : public PassNode {
 public:
  AnimatableDataNode(NodePtr child, double builtFor)
      : PassNode("AnimatableData", std::move(child)), built(builtFor), sampled(builtFor) {}
  std::string details() const override { return "value " + std::to_string(built); }
  bool isStale() const { return sampled != built; }

  double built;
  double sampled;
};

class EffectNode final : public PassNode {
 public:
  EffectNode(NodePtr child, Point offset, double degrees, double scale);
  Affine effect() const override;
  std::string details() const override;
  // Offset x, y, degrees and scale as animated numbers, and a sample of them shown.
  std::vector<double> values() const { return {offset_.x, offset_.y, degrees_, scale_}; }
  void show(const std::vector<double>& values);

 private:
  Point offset_;
  double degrees_;
  double scale_;
};

// Shows an insertion or removal: `progress` 1 is present, 0 gone.
class TransitionNode final : public PassNode {
 public:
  TransitionNode(NodePtr child, Transition transition, std::string identity)
      : PassNode("Transition", std::move(child)), key(std::move(identity)), transition_(transition) {}
  Affine effect() const override;
  std::string details() const override;
  void show(double progress);

  std::string key;  // of its animated progress

 private:
  Transition transition_;
  double progress_ = 1;
};

// A primary child with a secondary one above (overlay) or below (background).
class LayeredNode final : public Node {
 public:
  LayeredNode(NodePtr primary, NodePtr secondary, Alignment alignment, bool secondaryAbove);

 protected:
  Size measure(const Proposal& p) override { return primary().sizeThatFits(p); }
  void placeChildren() override;

 private:
  Node& primary() const { return *children[above_ ? 0 : 1]; }
  Node& secondary() const { return *children[above_ ? 1 : 0]; }
  Alignment alignment_;
  bool above_;
};

class GeometryNode final : public Node {
 public:
  using Content = std::function<std::vector<NodePtr>(const GeometryProxy&)>;
  explicit GeometryNode(Content content) : Node("GeometryReader"), content_(std::move(content)) {}

 protected:
  Size measure(const Proposal& p) override;
  void placeChildren() override;

 private:
  Content content_;
};

class ScrollNode final : public WrapperNode {
 public:
  ScrollNode(NodePtr content, std::string identity)
      : WrapperNode("ScrollView", std::move(content)), path(std::move(identity)) {
    clips = true;
  }
  std::string details() const override { return "offset " + std::to_string(contentOffset); }

  // The identity the host keeps the offset under; the offset is clamped to the content.
  std::string path;
  double contentOffset = 0;

 protected:
  Size measure(const Proposal& p) override;
  void placeChildren() override;
};

class GridRowNode final : public Node {
 public:
  GridRowNode() : Node("GridRow") {}

 protected:
  Size measure(const Proposal& p) override;
  void placeChildren() override {}
};

class GridNode final : public Node {
 public:
  GridNode(Alignment alignment, double horizontalSpacing, double verticalSpacing)
      : Node("Grid"), alignment_(alignment), hSpacing_(horizontalSpacing), vSpacing_(verticalSpacing) {}

 protected:
  Size measure(const Proposal& p) override;
  void placeChildren() override;

 private:
  struct Cell {
    Node* node;
    size_t column;
    size_t span;
  };
  struct Plan {
    std::vector<std::vector<Cell>> rows;
    std::vector<double> columnWidths;
    std::vector<double> rowHeights;
  };
  Plan plan(const Proposal& p);
  double spanWidth(const Plan& plan, const Cell& cell) const;

  Alignment alignment_;
  double hSpacing_;
  double vSpacing_;
};

}  // namespace Quellora::platform::ui
