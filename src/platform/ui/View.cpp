/*
 * View modifiers and composites. Each call wraps the view in a ViewImpl whose build() asks the
 * Builder to build the child under a derived path segment, then wraps, changes or tags the
 * resulting nodes. Composites evaluate their body with a Ctx on the element at the site's path.
 * Node modifiers apply a wrap function to each node, reaching into grid row cells. Environment
 * modifiers edit a copy of the environment, and Id modifiers change the child's path. Lifecycle
 * and animation modifiers keep state on the element. Animated properties push entries keyed by
 * path and node index, through which the host shows in-between values.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Builder.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Nodes.h"
#include "platform/ui/Query.h"
#include "platform/ui/Views.h"

namespace Quellora::platform::ui {

namespace {
// Marks the builder as inside a body for the scope.
class BodyScope {
 public:
  // The previous flag is saved and restored, so a body evaluated inside another body leaves the
  // outer state intact.
  explicit BodyScope(Builder& builder) : builder_(builder), was_(builder.isEvaluatingBody()) {
    builder_.setEvaluatingBody(true);
  }
  ~BodyScope() { builder_.setEvaluatingBody(was_); }

 private:
  Builder& builder_;
  bool was_;
};

struct CompositeImpl final : ViewImpl {
  // The type name is demangled once; it serves as this view's name and is added to the owners of
  // each node built.
  CompositeImpl(const std::type_info& t, std::function<View(Ctx&)> b) : type(demangledTypeName(t)), body(std::move(b)) {}
  std::string name() const override { return type; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    auto element = b.element(site.path);
    // The element's subscriptions are dropped before its body runs again.
    element->dropSubscriptions();
    View content;
    {
      // The Ctx and the body scope end before the child is built, so the child's own build does
      // not run marked as inside this body.
      Ctx ctx(element, site.environment);
      BodyScope scope(b);
      content = body(ctx);
    }
    for (auto& node : b.buildChild(content, site, "body")) {
      // Inserted at the front: an inner composite adds its name first and outer ones go before it,
      // so owners read from outermost to innermost.
      node->owners.insert(node->owners.begin(), type);
      out.push_back(std::move(node));
    }
  }
  std::string type;
  std::function<View(Ctx&)> body;
};

// A modifier that replaces or changes each node its child makes (each cell of a grid row).
struct NodeModifier final : ViewImpl {
  using Wrap = std::function<NodePtr(NodePtr, Builder&, const BuildSite&, size_t)>;
  NodeModifier(View c, std::string n, Wrap w) : child(std::move(c)), label(std::move(n)), wrap(std::move(w)) {}
  std::string name() const override { return label; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    size_t index = 0;
    for (auto& node : b.buildChild(child, site, "0")) {
      // A grid row itself is kept and its cells are wrapped one by one. The index counts every
      // wrapped node across the child's output, so index i names the i-th changed node.
      if (node->kind == "GridRow") {
        for (auto& cell : node->children) {
          cell = wrap(cell, b, site, index++);
          // The wrap may return a new node, so its parent is pointed back at the row.
          cell->parent = node.get();
        }
        out.push_back(std::move(node));
      } else {
        out.push_back(wrap(std::move(node), b, site, index++));
      }
    }
  }
  View child;
  std::string label;
  Wrap wrap;
};

struct EnvironmentModifier final : ViewImpl {
  EnvironmentModifier(View c, std::function<void(EnvironmentValues&)> f) : child(std::move(c)), change(std::move(f)) {}
  std::string name() const override { return "Environment"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    // Works on a copy of the site, so the change reaches only this subtree.
    BuildSite inner = site;
    change(inner.environment);
    for (auto& node : b.buildChild(child, inner, "0")) out.push_back(std::move(node));
  }
  View child;
  std::function<void(EnvironmentValues&)> change;
};

struct IdModifier final : ViewImpl {
  IdModifier(View c, std::string k) : child(std::move(c)), key(std::move(k)) {}
  std::string name() const override { return "Id"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    // The key goes into the child's path segment: a different key gives different paths, and so
    // different elements and state below.
    for (auto& node : b.buildChild(child, site, "id=" + key)) out.push_back(std::move(node));
  }
  View child;
  std::string key;
};

// onAppear, onDisappear, task and onChange: an element of their own records them.
struct LifecycleModifier final : ViewImpl {
  using Record = std::function<void(Builder&, Element&, bool made)>;
  LifecycleModifier(View c, std::string n, Record r) : child(std::move(c)), label(std::move(n)), record(std::move(r)) {}
  std::string name() const override { return label; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    bool made = false;
    // `made` is true only when this build created the element at the path.
    auto element = b.element(site.path, &made);
    record(b, *element, made);
    for (auto& node : b.buildChild(child, site, "0")) out.push_back(std::move(node));
  }
  View child;
  std::string label;
  Record record;
};

// Sets the animation on the node and every descendant.
void tag(Node& node, const Animation& animation) {
  node.animation = animation;
  for (auto& child : node.children) tag(*child, animation);
}

// Tags its subtree in the update where the watched value changes.
struct AnimationModifier final : ViewImpl {
  AnimationModifier(View c, Animation a, std::shared_ptr<const void> v, bool (*e)(const void*, const void*))
      : child(std::move(c)), animation(a), value(std::move(v)), equal(e) {}
  std::string name() const override { return "Animation"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    // The first build finds no stored value, so nothing animates when the view first appears.
    auto& last = b.element(site.path)->slot("animationValue", typeid(void));
    const bool changed = last && !equal(last.get(), value.get());
    // Stored on every build, so the next build compares against this one.
    last = std::const_pointer_cast<void>(value);
    if (changed) b.tagPath(site.path, animation);
    for (auto& node : b.buildChild(child, site, "0")) {
      if (changed) tag(*node, animation);
      out.push_back(std::move(node));
    }
  }
  View child;
  Animation animation;
  std::shared_ptr<const void> value;
  bool (*equal)(const void*, const void*);
};

// The key of an animated property of the index-th node a modifier changes.
std::string propertyKey(const BuildSite& site, size_t index, const char* property) {
  // Example: path "p", index 2 and "opacity" give "p#2.opacity".
  return site.path + "#" + std::to_string(index) + "." + property;
}

View modify(const View& v, std::string name, NodeModifier::Wrap wrap) {
  return View(std::make_shared<NodeModifier>(v, std::move(name), std::move(wrap)));
}

// A modifier that changes each node in place.
View attribute(const View& v, std::string name, std::function<void(Node&)> change) {
  // The change edits the node and hands back the same node.
  return modify(v, std::move(name), [change = std::move(change)](NodePtr node, Builder&, const BuildSite&, size_t) {
    change(*node);
    return node;
  });
}

View lifecycle(const View& v, std::string name, LifecycleModifier::Record record) {
  return View(std::make_shared<LifecycleModifier>(v, std::move(name), std::move(record)));
}

// Builds its body for the value shown now; the host builds again while that
// value moves (see ScreenHost::show).
struct AnimatableModifierImpl final : ViewImpl {
  AnimatableModifierImpl(View c, double v, std::function<View(const View&, double)> b)
      : content(std::move(c)), target(v), body(std::move(b)) {}
  std::string name() const override { return "AnimatableModifier"; }
  void build(Builder& b, const BuildSite& site, std::vector<NodePtr>& out) const override {
    const std::string key = site.path + "#animatableData";
    // The host supplies the value currently shown under this key for the target, so the body can
    // be built at an in-between value.
    const double shown = b.host().shownValue(key, target);
    View built;
    {
      BodyScope scope(b);
      built = body(content, shown);
    }
    auto node = std::make_shared<AnimatableDataNode>(b.buildSingle(built, site, "body"), shown);
    // The target is recorded under the key; each sample the host shows is written into the node's
    // sampled value.
    node->animated.push_back({key, {target}, [](Node& n, const std::vector<double>& v) {
                                static_cast<AnimatableDataNode&>(n).sampled = v[0];
                              }});
    out.push_back(std::move(node));
  }
  View content;
  double target;
  std::function<View(const View&, double)> body;
};

struct EmptyImpl final : ViewImpl {
  std::string name() const override { return "EmptyView"; }
  void build(Builder&, const BuildSite&, std::vector<NodePtr>&) const override {}
};
}  // namespace

// A default View builds no nodes.
View::View() : impl_(std::make_shared<EmptyImpl>()) {}

std::shared_ptr<const ViewImpl> View::composite_(const std::type_info& type, std::function<View(Ctx&)> body) {
  return std::make_shared<CompositeImpl>(type, std::move(body));
}

View View::padding(double length) const { return padding(allEdges, length); }

View View::padding(Edges edges, double length) const {
  // Edges outside the set get zero; the insets are ordered top, leading, bottom, trailing.
  auto on = [&](Edge e) { return edges.has(e) ? length : 0.0; };
  return padding(EdgeInsets{on(Edge::top), on(Edge::leading), on(Edge::bottom), on(Edge::trailing)});
}

View View::padding(EdgeInsets insets) const {
  return modify(*this, "Padding", [insets](NodePtr node, Builder&, const BuildSite&, size_t) -> NodePtr {
    return std::make_shared<PaddingNode>(std::move(node), insets);
  });
}

View View::frame(const FrameSize& size) const {
  return modify(*this, "Frame", [size](NodePtr node, Builder&, const BuildSite&, size_t) -> NodePtr {
    return std::make_shared<FrameNode>(std::move(node), size);
  });
}

View View::frame(const FlexibleFrame& frame) const {
  return modify(*this, "FlexibleFrame", [frame](NodePtr node, Builder&, const BuildSite&, size_t) -> NodePtr {
    return std::make_shared<FlexibleFrameNode>(std::move(node), frame);
  });
}

View View::fixedSize(bool horizontal, bool vertical) const {
  return modify(*this, "FixedSize", [=](NodePtr node, Builder&, const BuildSite&, size_t) -> NodePtr {
    return std::make_shared<FixedSizeNode>(std::move(node), horizontal, vertical);
  });
}

View View::ignoresSafeArea(Edges edges) const {
  return modify(*this, "IgnoresSafeArea", [edges](NodePtr node, Builder&, const BuildSite&, size_t) -> NodePtr {
    return std::make_shared<IgnoresSafeAreaNode>(std::move(node), edges);
  });
}

namespace {
View layered(const View& v, View content, Alignment alignment, bool above) {
  const std::string name = above ? "Overlay" : "Background";
  return modify(v, name, [content = std::move(content), alignment, above, name](NodePtr node, Builder& b,
                                                                                 const BuildSite& site, size_t i) -> NodePtr {
    // The content is built once per primary node, under the name plus the index, e.g. "Overlay0".
    NodePtr secondary = b.buildSingle(content, site, name + std::to_string(i));
    // Content with a material behind it is vibrant.
    if (auto* shape = dynamic_cast<const ShapeNode*>(secondary.get()); !above && shape && shape->fillsWithMaterial()) {
      node->vibrant = true;
    }
    return std::make_shared<LayeredNode>(std::move(node), std::move(secondary), alignment, above);
  });
}
}  // namespace

View View::overlay(View content, Alignment alignment) const { return layered(*this, std::move(content), alignment, true); }

View View::background(View content, Alignment alignment) const {
  return layered(*this, std::move(content), alignment, false);
}

View View::aspectRatio(std::optional<double> ratio, bool fill) const {
  return modify(*this, "AspectRatio", [ratio, fill](NodePtr node, Builder&, const BuildSite&, size_t) -> NodePtr {
    return std::make_shared<AspectRatioNode>(std::move(node), ratio, fill ? ContentMode::fill : ContentMode::fit);
  });
}

View View::gridCellColumns(int count) const {
  // The column count is kept at least 1.
  return attribute(*this, "GridCellColumns", [count](Node& n) { n.gridColumns = std::max(1, count); });
}

View View::zIndex(double z) const {
  return attribute(*this, "ZIndex", [z](Node& n) { n.zIndex = finiteOrZero(z); });
}

namespace {
View effect(const View& v, Point offset, double degrees, double scale) {
  return modify(v, "Effect", [=](NodePtr node, Builder&, const BuildSite& site, size_t i) -> NodePtr {
    auto effectNode = std::make_shared<EffectNode>(std::move(node), offset, degrees, scale);
    // The effect's starting values are recorded as its animation target under the "effect" key.
    effectNode->animated.push_back({propertyKey(site, i, "effect"), effectNode->values(),
                                    [](Node& n, const std::vector<double>& shown) { static_cast<EffectNode&>(n).show(shown); }});
    return effectNode;
  });
}
}  // namespace

View View::offset(double x, double y) const { return effect(*this, {x, y}, 0, 1); }
View View::rotationEffect(double degrees) const { return effect(*this, {}, degrees, 1); }
View View::scaleEffect(double scale) const { return effect(*this, {}, 0, scale); }

View View::opacity(double value) const {
  // Non-finite values become fully opaque; other values are clamped to 0 through 1.
  const double v = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 1.0;
  return modify(*this, "Opacity", [v](NodePtr node, Builder&, const BuildSite& site, size_t i) {
    // Multiplies rather than sets, so nested opacities compound: 0.5 inside 0.5 gives 0.25.
    node->opacity *= v;
    node->animated.push_back({propertyKey(site, i, "opacity"), {v}, [](Node& n, const std::vector<double>& shown) {
                                 n.opacity *= std::clamp(shown[0], 0.0, 1.0);
                               }});
    return node;
  });
}

View View::transition(Transition transition) const {
  return modify(*this, "Transition", [transition](NodePtr node, Builder&, const BuildSite& site, size_t i) -> NodePtr {
    const std::string key = propertyKey(site, i, "transition");
    auto shown = std::make_shared<TransitionNode>(std::move(node), transition, key);
    // The TransitionNode and its animated entry share one key, and the entry's target is 1.
    shown->animated.push_back({key, {1}, [](Node& n, const std::vector<double>& v) {
                                 static_cast<TransitionNode&>(n).show(v[0]);
                               }, std::vector<double>{0}});
    return shown;
  });
}

View View::clipped() const {
  return attribute(*this, "Clipped", [](Node& n) { n.clips = true; });
}

View View::shadow(double radius, double x, double y) const {
  return shadow(Color::black().opacity(defaults::shadowOpacity), radius, x, y);
}

View View::shadow(Color color, double radius, double x, double y) const {
  const Shadow cast{std::move(color), sanitizedSize(radius), finiteOrZero(x), finiteOrZero(y)};
  return attribute(*this, "Shadow", [cast](Node& n) { n.shadows.push_back(cast); });
}

View View::glow(Color color, double radius, int layers) const {
  View glowing = *this;
  // Stacks `layers` identical shadows; zero or fewer layers returns the view unchanged.
  for (int i = 0; i < layers; ++i) glowing = glowing.shadow(color, radius);
  return glowing;
}

View View::clipShape(View shape) const {
  return modify(*this, "ClipShape", [shape = std::move(shape)](NodePtr node, Builder& b, const BuildSite& site, size_t i) {
    // The shape is built as its own node under "clipShape" plus the index, and clipping is turned
    // on.
    node->clipShape = b.buildSingle(shape, site, "clipShape" + std::to_string(i));
    node->clips = true;
    return node;
  });
}

View View::cornerRadius(double radius) const { return clipShape(RoundedRectangle(radius)); }

View View::mask(View content) const {
  return modify(*this, "Mask", [content = std::move(content)](NodePtr node, Builder& b, const BuildSite& site, size_t i) {
    node->mask = b.buildSingle(content, site, "mask" + std::to_string(i));
    node->clips = true;
    return node;
  });
}

namespace {
View shapeAttribute(const View& v, std::string name, std::function<void(ShapeDrawing&)> change) {
  return modify(v, std::move(name), [change = std::move(change)](NodePtr node, Builder&, const BuildSite& site, size_t i) {
    auto* shape = dynamic_cast<ShapeNode*>(node.get());
    // Non-shape nodes pass through unchanged and get no animated entry.
    if (!shape) return node;
    change(shape->drawing);
    // The drawing's values after the change become the animation target for the "shape" key.
    node->animated.push_back({propertyKey(site, i, "shape"), animatableValues(shape->drawing),
                              [](Node& n, const std::vector<double>& shown) {
                                showAnimatableValues(static_cast<ShapeNode&>(n).drawing, shown);
                              }});
    return node;
  });
}

StrokeStyle sanitized(StrokeStyle style) {
  style.lineWidth = sanitizedSize(style.lineWidth);
  // The line width and every dash length go through the same sanitizing.
  for (double& d : style.dash) d = sanitizedSize(d);
  return style;
}
}  // namespace

View View::fill(ShapeStyle style) const {
  return shapeAttribute(*this, "Fill", [style = std::move(style)](ShapeDrawing& d) { d.fill = style; });
}

View View::stroke(ShapeStyle style, StrokeStyle strokeStyle) const {
  return shapeAttribute(*this, "Stroke", [style = std::move(style), s = sanitized(strokeStyle)](ShapeDrawing& d) {
    d.stroke = style;
    d.strokeStyle = s;
    // The stroke is centred on the outline; strokeBorder sets strokeInside to keep it inside.
    d.strokeInside = false;
  });
}

View View::strokeBorder(ShapeStyle style, StrokeStyle strokeStyle) const {
  return shapeAttribute(*this, "StrokeBorder", [style = std::move(style), s = sanitized(strokeStyle)](ShapeDrawing& d) {
    d.stroke = style;
    d.strokeStyle = s;
    d.strokeInside = true;
  });
}

View View::trim(double from, double to) const {
  const double lo = std::isfinite(from) ? std::clamp(from, 0.0, 1.0) : 0.0;
  // `to` is clamped no lower than `from`, so an inverted range trims to nothing. Example: from 0.8
  // and to 0.3 give 0.8 and 0.8.
  const double hi = std::isfinite(to) ? std::clamp(to, lo, 1.0) : 1.0;
  return shapeAttribute(*this, "Trim", [lo, hi](ShapeDrawing& d) {
    d.trimFrom = lo;
    d.trimTo = hi;
  });
}

View View::animatable(double value, std::function<std::optional<PathData>(const Rect&, double)> outline) const {
  const double target = finiteOrZero(value);
  return modify(*this, "Animatable", [target, outline](NodePtr node, Builder&, const BuildSite& site, size_t i) {
    auto* shape = dynamic_cast<ShapeNode*>(node.get());
    if (!shape || !outline) return node;
    // at(v) makes the path function for value v; the node starts on the target's path and the
    // animated entry swaps in the path for each sampled value.
    auto at = [outline](double shown) { return [outline, shown](const Rect& r) { return outline(r, shown); }; };
    shape->path = at(target);
    node->animated.push_back({propertyKey(site, i, "animatable"), {target}, [at](Node& n, const std::vector<double>& v) {
                                static_cast<ShapeNode&>(n).path = at(v[0]);
                              }});
    return node;
  });
}

View View::animatableModifier(double value, std::function<View(const View& content, double shown)> body) const {
  // Without a body, the modifier is left out.
  if (!body) return *this;
  return View(std::make_shared<AnimatableModifierImpl>(*this, finiteOrZero(value), std::move(body)));
}

View View::inset(double amount) const {
  const double by = finiteOrZero(amount);
  // Insets add up: inset(2) then inset(3) gives 5.
  return shapeAttribute(*this, "Inset", [by](ShapeDrawing& d) { d.inset += by; });
}

View View::id(std::string key) const { return View(std::make_shared<IdModifier>(*this, std::move(key))); }

View View::testId(std::string id) const {
  return attribute(*this, "TestId", [id = std::move(id)](Node& n) { n.testId = id; });
}

View View::disabled(bool isDisabled) const {
  // Passing false returns the view unchanged, so it does not re-enable content inside a disabled
  // ancestor.
  if (!isDisabled) return *this;
  return environment(env::isEnabled, false);
}

View View::allowsHitTesting(bool enabled) const {
  if (enabled) return *this;
  return attribute(*this, "AllowsHitTesting", [](Node& n) { n.hitTesting = false; });
}

View View::onTapGesture(std::function<void()> action) const {
  return attribute(*this, "OnTapGesture", [action = std::move(action)](Node& n) {
    // The child is built and wrapped before any outer modifier runs, so the innermost tap action
    // is kept.
    if (!n.action) n.action = action;
  });
}

View View::focused(Binding<bool> isFocused) const {
  return modify(*this, "Focused", [isFocused](NodePtr node, Builder&, const BuildSite& site, size_t i) {
    node->focus = isFocused;
    // The focus path is built from the site path and node index, as in "path#0".
    node->focusPath = site.path + "#" + std::to_string(i);
    return node;
  });
}

View View::accessibilityLabel(std::string label) const {
  return attribute(*this, "AccessibilityLabel", [label = std::move(label)](Node& n) { n.accessibilityLabel = label; });
}

View View::accessibilityHint(std::string hint) const {
  return attribute(*this, "AccessibilityHint", [hint = std::move(hint)](Node& n) { n.accessibilityHint = hint; });
}

View View::onAppear(std::function<void()> action) const {
  return lifecycle(*this, "OnAppear", [action = std::move(action)](Builder& b, Element&, bool made) {
    // Queued only when the element is created, so it runs once per element lifetime rather than on
    // every build.
    if (made) b.queueAppear(action);
  });
}

View View::onDisappear(std::function<void()> action) const {
  return lifecycle(*this, "OnDisappear", [action = std::move(action)](Builder&, Element& element, bool) {
    // Replaced on every build, so only the latest action is kept.
    element.disappearActions = {action};
  });
}

View View::task(std::function<void(CancelToken)> work) const {
  return lifecycle(*this, "Task", [work = std::move(work)](Builder& b, Element& element, bool made) {
    // The work starts once per element: its token is cancelled by the element's disappear action,
    // and the host starts it as a task after the build.
    if (!made) return;
    CancelToken token;
    element.disappearActions = {[token] { token.cancel(); }};
    UpdateSink* host = &b.host();
    b.queueAppear([host, work, token] { host->startTask([work, token] { work(token); }); });
  });
}

View View::onChangeErased(std::shared_ptr<const void> value, bool (*equal)(const void*, const void*),
                          std::function<void(const void*, const void*)> action) const {
  return lifecycle(*this, "OnChange", [value = std::move(value), equal, action = std::move(action)](
                                          Builder& b, Element& element, bool) {
    auto& last = element.slot("onChange", typeid(void));
    // The first build only stores the value; the action never runs for it.
    if (!last) {
      last = std::const_pointer_cast<void>(value);
      return;
    }
    if (equal(last.get(), value.get())) return;
    std::shared_ptr<const void> old = std::move(last);
    last = std::const_pointer_cast<void>(value);
    // The action gets the old and new values through the change queue, not during the build.
    b.queueChange([action, old, value] { action(old.get(), value.get()); });
  });
}

View View::animationErased(Animation animation, std::shared_ptr<const void> value,
                           bool (*equal)(const void*, const void*)) const {
  return View(std::make_shared<AnimationModifier>(*this, animation, std::move(value), equal));
}

View View::withEnvironment(std::function<void(EnvironmentValues&)> change) const {
  return View(std::make_shared<EnvironmentModifier>(*this, std::move(change)));
}

View View::font(Font font) const { return environment(env::font, std::optional<Font>(std::move(font))); }
View View::fontWeight(FontWeight weight) const { return environment(env::fontWeight, std::optional<FontWeight>(weight)); }
View View::foregroundColor(Color color) const {
  return environment(env::foregroundColor, std::optional<Color>(std::move(color)));
}
View View::tint(Color color) const { return environment(env::tint, std::optional<Color>(std::move(color))); }
View View::lineLimit(std::optional<int> lines) const { return environment(env::lineLimit, lines); }
View View::minimumScaleFactor(double factor) const {
  // Non-finite factors become 1, which turns text shrinking off; others are clamped to 0 through
  // 1.
  return environment(env::minimumScaleFactor, std::isfinite(factor) ? std::clamp(factor, 0.0, 1.0) : 1.0);
}
View View::lineSpacing(double spacing) const { return environment(env::lineSpacing, finiteOrZero(spacing)); }
View View::multilineTextAlignment(TextAlignment alignment) const {
  return environment(env::multilineTextAlignment, alignment);
}
View View::locale(std::string languageCode) const { return environment(env::locale, std::move(languageCode)); }

}  // namespace Quellora::platform::ui
