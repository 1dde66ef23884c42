/*
 * Builds the kit's view primitives. Each public factory wraps a ViewImpl subclass in a View, and
 * that impl's build turns it into layout nodes appended to `out`. Children go through the Builder
 * with a component name: their index, "#id", "branchN", "content" or "0". The name comes from the
 * child's position, key or branch. Containers share buildChildren and adopt. Leaves make their
 * node in a closure run on each build, so it reads the environment of the site it is built at.
 * WrapImpl copies the site and lets a change to its environment reach the one child only.
 */
#include "platform/ui/Views.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "platform/ui/Builder.h"
#include "platform/ui/Nodes.h"
#include "platform/ui/ProgressNode.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIError.h"

namespace Quellora::platform::ui {

namespace {
// A primitive with children built in order under numbered components.
struct ContainerImpl : ViewImpl {
  explicit ContainerImpl(std::vector<View> c) : children(std::move(c)) {}
  // Child i gets the component name "i". A child may yield several nodes (a Group) or none (a
  // Condition with no case), and all are appended in child order.
  std::vector<NodePtr> buildChildren(Builder& b, const BuildSite& site) const {
    std::vector<NodePtr> nodes;
    for (size_t i = 0; i < children.size(); ++i) {
      for (auto& node : b.buildChild(children[i], site, std::to_string(i))) nodes.push_back(std::move(node));
    }
    return nodes;
  }
  std::vector<View> children;
};

// Moves `children` into the node and points each child's raw, non-owning parent pointer at it. The
// returned shared pointer is what keeps the node alive.
template <class N>
NodePtr adopt(std::shared_ptr<N> node, std::vector<NodePtr> children) {
  node->children = std::move(children);
  for (auto& child : node->children) child->parent = node.get();
  return node;
}

// A childless primitive. `make` runs on every build rather than once, so a node that reads the
// site's environment (tint, foreground colour) sees the current values.
struct LeafImpl final : ViewImpl {
  using Make = std::function<NodePtr(const BuildSite&)>;
  LeafImpl(std::string n, Make m) : label(std::move(n)), make(std::move(m)) {}
  std::string name() const override { return label; }
  void build(Builder&, const BuildSite& site, std::vector<NodePtr>& out) const override { out.push_back(make(site)); }
  std::string label;
  Make make;
};

View leaf(std::string name, LeafImpl::Make make) { return View(std::make_shared<LeafImpl>(std::move(name), std::move(make))); }

struct StackImpl final : ContainerImpl {
  StackImpl(Axis a, StackOptions o, std::vector<View> c) : ContainerImpl(std::move(c)), axis(a), options(o) {}
  std::string name() const override { return axis == Axis::vertical ? "VStack" : "HStack"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    // An unset spacing takes defaults::stackSpacing. Either value then passes through finiteOrZero
    // before reaching the node.
    const double spacing = finiteOrZero(options.spacing.value_or(defaults::stackSpacing));
    // Alignment is on the cross axis: a vertical stack places children left to right within its
    // width, so it takes alignment.x, and a horizontal one takes alignment.y.
    const double alignment = axis == Axis::vertical ? options.alignment.x : options.alignment.y;
    auto nodes = buildChildren(b, site);
    // Each child node is told the stack's axis before the stack adopts it.
    for (auto& node : nodes) node->setStackAxis(axis);
    out.push_back(adopt(std::make_shared<StackNode>(axis, alignment, spacing), std::move(nodes)));
  }
  Axis axis;
  StackOptions options;
};

struct ZStackImpl final : ContainerImpl {
  ZStackImpl(Alignment a, std::vector<View> c) : ContainerImpl(std::move(c)), alignment(a) {}
  std::string name() const override { return "ZStack"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    out.push_back(adopt(std::make_shared<ZStackNode>(alignment), buildChildren(b, site)));
  }
  Alignment alignment;
};

// Adds no node of its own. Its children's nodes go straight into `out` and are laid out by
// whatever holds the Group.
struct GroupImpl final : ContainerImpl {
  using ContainerImpl::ContainerImpl;
  std::string name() const override { return "Group"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    for (auto& node : buildChildren(b, site)) out.push_back(std::move(node));
  }
};

struct ForEachImpl final : ViewImpl {
  explicit ForEachImpl(std::vector<std::pair<std::string, View>> i) : items(std::move(i)) {}
  std::string name() const override { return "ForEach"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    // Ids must be unique within one ForEach. With ids "a", "b", "a", the nodes of a and b are
    // already in `out` when the third item throws UIError naming "a" and site.path.
    std::set<std::string> seen;
    for (const auto& [id, view] : items) {
      if (!seen.insert(id).second) throw UIError("ForEach has the id \"" + id + "\" twice at " + site.path);
      for (auto& node : b.buildChild(view, site, "#" + id)) out.push_back(std::move(node));
    }
  }
  std::vector<std::pair<std::string, View>> items;
};

// Builds only cases[index], under "branch" plus the index, so moving to another branch changes the
// child's identity. An index past the end builds nothing, e.g. Switch(3, {a, b}) yields no node.
struct ConditionImpl final : ViewImpl {
  ConditionImpl(size_t i, std::vector<View> c) : index(i), cases(std::move(c)) {}
  std::string name() const override { return "Condition"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    if (index >= cases.size()) return;
    for (auto& node : b.buildChild(cases[index], site, "branch" + std::to_string(index))) out.push_back(std::move(node));
  }
  size_t index;
  std::vector<View> cases;
};

struct GeometryImpl final : ViewImpl {
  explicit GeometryImpl(std::function<View(const GeometryProxy&)> c) : content(std::move(c)) {}
  std::string name() const override { return "GeometryReader"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    // The node gets a closure holding the Builder's address and a copy of the site. Each time the
    // node calls it with a proxy, it makes the content view anew and builds it under "content".
    Builder* builder = &b;
    out.push_back(std::make_shared<GeometryNode>([builder, site, content = content](const GeometryProxy& proxy) {
      return builder->buildChild(content(proxy), site, "content");
    }));
  }
  std::function<View(const GeometryProxy&)> content;
};

// One child built as a single node and wrapped.
struct WrapImpl final : ViewImpl {
  using Make = std::function<NodePtr(NodePtr, const BuildSite&)>;
  WrapImpl(std::string n, View c, Make m, std::function<void(EnvironmentValues&)> e = nullptr)
      : label(std::move(n)), child(std::move(c)), make(std::move(m)), env(std::move(e)) {}
  std::string name() const override { return label; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    // Only the copy handed to the child is changed. `make` still gets the outer site, so the
    // wrapper node reads the unmodified environment.
    BuildSite inner = site;
    if (env) env(inner.environment);
    // The child is built through buildSingle under component "0", and its node is passed to `make`
    // to be wrapped.
    out.push_back(make(b.buildSingle(child, inner, "0"), site));
  }
  std::string label;
  View child;
  Make make;
  std::function<void(EnvironmentValues&)> env;
};

struct GridImpl final : ContainerImpl {
  GridImpl(GridOptions o, std::vector<View> rows) : ContainerImpl(std::move(rows)), options(o) {}
  std::string name() const override { return "Grid"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    // Both spacings go through finiteOrZero; the alignment passes as given.
    auto grid = std::make_shared<GridNode>(options.alignment, finiteOrZero(options.horizontalSpacing),
                                           finiteOrZero(options.verticalSpacing));
    out.push_back(adopt(grid, buildChildren(b, site)));
  }
  GridOptions options;
};

struct GridRowImpl final : ContainerImpl {
  using ContainerImpl::ContainerImpl;
  std::string name() const override { return "GridRow"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    out.push_back(adopt(std::make_shared<GridRowNode>(), buildChildren(b, site)));
  }
};
}  // namespace

// The colour is the fill and also the node's third argument. The gradient and material
// constructors below pass Color::clear() there instead.
View::View(const Color& color)
    : View(leaf("Color", [color](const BuildSite&) -> NodePtr {
        return std::make_shared<ShapeNode>("Color", ShapeDrawing{.fill = color}, color);
      })) {}

View::View(const LinearGradient& gradient)
    : View(leaf("LinearGradient", [gradient](const BuildSite&) -> NodePtr {
        return std::make_shared<ShapeNode>("LinearGradient", ShapeDrawing{.fill = gradient}, Color::clear());
      })) {}

View::View(Material material)
    : View(leaf("Material", [material](const BuildSite&) -> NodePtr {
        return std::make_shared<ShapeNode>("Material", ShapeDrawing{.fill = material}, Color::clear());
      })) {}

View EmptyView() { return View(); }

View Spacer(double minLength) {
  return leaf("Spacer", [minLength](const BuildSite&) -> NodePtr { return std::make_shared<SpacerNode>(minLength); });
}

View Divider() {
  return leaf("Divider", [](const BuildSite&) -> NodePtr {
    // In a vertical stack the divider spans the offered width and is dividerThickness tall;
    // otherwise it is dividerThickness wide and as tall as the offered height. A missing dimension
    // counts as 0. E.g. width 320 in a VStack gives {320, dividerThickness}.
    return std::make_shared<LeafNode>("Divider", [](const Proposal& p, Axis axis) {
      return axis == Axis::vertical ? Size{p.width.value_or(0), defaults::dividerThickness}
                                    : Size{defaults::dividerThickness, p.height.value_or(0)};
    });
  });
}

View ProgressView() {
  return leaf("ProgressView", [](const BuildSite& site) -> NodePtr {
    // No fraction marks the spinner form. The tint is read from the environment at build time.
    return std::make_shared<ProgressNode>(std::nullopt, site.environment.get(env::tint));
  });
}

View ProgressView(double fraction) {
  // Clamped once, when the view is made: 1.7 shows as 1.0, -0.2 as 0.0, and NaN or infinity as
  // 0.0.
  const double shown = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  return leaf("ProgressView", [shown](const BuildSite& site) -> NodePtr {
    return std::make_shared<ProgressNode>(shown, site.environment.get(env::tint));
  });
}

View Label(const std::string& title, View icon) {
  // The icon comes first, then the title as verbatim text, in a horizontal stack spaced by
  // defaults::labelSpacing.
  return HStack({.spacing = defaults::labelSpacing}, {std::move(icon), Text::verbatim(title)});
}

View Shape(ShapeKind kind, std::array<double, 4> cornerRadii, CornerStyle style) {
  // Indexed by the enum's value, so this list follows ShapeKind's declaration order: rectangle,
  // roundedRectangle, circle, capsule, roundedCorners.
  static const char* const names[] = {"Rectangle", "RoundedRectangle", "Circle", "Capsule", "RoundedCorners"};
  const std::string name = names[static_cast<int>(kind)];
  // Each radius goes through sanitizedSize once, when the view is made, not on every build.
  for (double& r : cornerRadii) r = sanitizedSize(r);
  return leaf(name, [name, cornerRadii, style](const BuildSite& site) -> NodePtr {
    // Starts with an empty drawing. The colour is the environment's foreground colour at build
    // time, else black.
    auto shape = std::make_shared<ShapeNode>(name, ShapeDrawing{},
                                             site.environment.get(env::foregroundColor).value_or(Color::black()));
    shape->cornerRadii = cornerRadii;
    shape->cornerStyle = style;
    return shape;
  });
}

View Path(std::function<std::optional<PathData>(const Rect&)> outline) {
  return leaf("Path", [outline = std::move(outline)](const BuildSite& site) -> NodePtr {
    auto shape = std::make_shared<ShapeNode>("Path", ShapeDrawing{},
                                             site.environment.get(env::foregroundColor).value_or(Color::black()));
    // An empty `outline` is replaced with a function returning no path data, so the node's path is
    // always callable.
    shape->path = outline ? outline : [](const Rect&) { return std::optional<PathData>(); };
    return shape;
  });
}

View VStack(StackOptions options, std::vector<View> children) {
  return View(std::make_shared<StackImpl>(Axis::vertical, options, std::move(children)));
}

View HStack(StackOptions options, std::vector<View> children) {
  return View(std::make_shared<StackImpl>(Axis::horizontal, options, std::move(children)));
}

View ZStack(Alignment alignment, std::vector<View> children) {
  return View(std::make_shared<ZStackImpl>(alignment, std::move(children)));
}

View Group(std::vector<View> children) { return View(std::make_shared<GroupImpl>(std::move(children))); }

View ForEach(std::vector<std::pair<std::string, View>> items) {
  return View(std::make_shared<ForEachImpl>(std::move(items)));
}

View If(bool condition, View then, View otherwise) {
  // `then` is case 0 and `otherwise` case 1. Both are kept, so flipping `condition` switches
  // between "branch0" and "branch1".
  return View(std::make_shared<ConditionImpl>(condition ? 0 : 1, std::vector<View>{std::move(then), std::move(otherwise)}));
}

// An absent view becomes If(false, ...), which builds the empty View in branch 1.
View Optional(std::optional<View> view) { return If(view.has_value(), view.value_or(View()), View()); }

View Switch(size_t index, std::vector<View> cases) {
  return View(std::make_shared<ConditionImpl>(index, std::move(cases)));
}

View GeometryReader(std::function<View(const GeometryProxy&)> content) {
  return View(std::make_shared<GeometryImpl>(std::move(content)));
}

View ScrollView(View content) {
  // The content is wrapped in a VStack first, so the ScrollNode wraps that stack's node. The
  // ScrollNode also receives the site's path.
  return View(std::make_shared<WrapImpl>("ScrollView", VStack(std::vector<View>{std::move(content)}),
                                         [](NodePtr child, const BuildSite& site) -> NodePtr {
                                           return std::make_shared<ScrollNode>(std::move(child), site.path);
                                         }));
}

View Grid(GridOptions options, std::vector<View> rows) {
  return View(std::make_shared<GridImpl>(options, std::move(rows)));
}

View GridRow(std::vector<View> cells) { return View(std::make_shared<GridRowImpl>(std::move(cells))); }

View Button(View label, std::function<void()> action) {
  auto tintLabel = [](EnvironmentValues& e) {
    // An explicit foreground colour, or the plain button style, leaves the label's environment as
    // it is.
    if (e.get(env::foregroundColor) || e.get(env::buttonStyle) == ButtonStyle::plain) return;
    const bool enabled = e.get(env::isEnabled);
    // An enabled button colours its label with the tint, or blue when there is none. A disabled
    // one uses gray.
    e.set(env::foregroundColor, std::optional<Color>(enabled ? e.get(env::tint).value_or(Color::blue()) : Color::gray()));
  };
  return View(std::make_shared<WrapImpl>(
      "Button", std::move(label),
      [action = std::move(action)](NodePtr child, const BuildSite& site) -> NodePtr {
        // The label's node is wrapped in a PassNode marked as a button and given a copy of the
        // action. `enabled` is read from the outer site, which the label tinting does not change.
        auto button = std::make_shared<PassNode>("Button", std::move(child));
        button->isButton = true;
        button->action = action;
        button->enabled = site.environment.get(env::isEnabled);
        return button;
      },
      tintLabel));
}

View Button(const std::string& title, std::function<void()> action) {
  return Button(Text::verbatim(title), std::move(action));
}

}  // namespace Quellora::platform::ui
