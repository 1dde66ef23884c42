/*
 * Lays out a tree of view nodes in two steps: a parent asks each child for a size under a proposal
 * (absent axes ask for the child's own length), then `placeChildren` gives each child a rect
 * inside the parent's frame. Containers answer from their children's answers: stacks share their
 * length out by flexibility, grids plan column widths and row heights, and wrappers reshape the
 * proposal for their one child. Placement asks every child again, with the frame size as the
 * proposal, so a node must give the same answer to the same proposal. Text keeps every layout it
 * measured so that it draws with the lines its parent saw. Screen info set by `seeScreen` lets
 * safe-area nodes, geometry readers and full-bleed backgrounds reach past the safe rect.
 */
#include "platform/ui/Nodes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/ui/Defaults.h"
#include "platform/ui/Views.h"

namespace Quellora::platform::ui {

namespace {
// Only an absent axis takes the fallback; an infinite proposal passes through unchanged.
double orAbsent(const std::optional<double>& v, double fallback) { return v ? *v : fallback; }

// Both axes come out present, so placement re-asks a child for exactly the placed size.
Proposal proposalOf(const Size& size) { return {size.width, size.height}; }

// A length proposed minus `d` (an unlimited one stays unlimited, none goes below 0).
std::optional<double> shrink(const std::optional<double>& v, double d) {
  if (!v) return std::nullopt;
  if (std::isinf(*v)) return v;
  // For example, 100 less insets of 16 gives 84, and 10 less 16 gives 0.
  return std::max(0.0, *v - d);
}

// Absent stays absent, so an ideal-size request passes through. `hi` is applied before `lo`, so
// `lo` wins when they cross: 300 with lo 50 and hi 200 gives 200.
std::optional<double> clampAxis(const std::optional<double>& v, const std::optional<double>& lo,
                                const std::optional<double>& hi) {
  if (!v) return std::nullopt;
  double x = *v;
  if (hi) x = std::min(x, *hi);
  if (lo) x = std::max(x, *lo);
  return x;
}

// One axis of a flexible frame's answer for child answer `c` under proposal `p`.
double flexibleAxis(const std::optional<double>& p, double c, const std::optional<double>& lo,
                    const std::optional<double>& hi) {
  // With no proposal the child's own answer stands in for it. For example, lo 100 and child 40
  // under proposal 300 give max(100, min(40, 300)) = 100; with hi infinite as well, min(inf,
  // max(100, 300)) = 300, so the frame takes the whole proposal.
  const double q = p ? *p : c;
  double s = c;
  if (lo) s = std::max(*lo, std::min(s, q));
  if (hi) s = std::min(*hi, std::max(s, q));
  return s;
}

// Whether a proposed length (absent: unlimited) lies between an answer and the
// length proposed for it; a hair under the answer still counts (sums of insets).
bool between(const std::optional<double>& length, double answer, const std::optional<double>& proposed) {
  // Absent lengths count as infinite on both sides. For an answer of 80 from a proposal of 200, a
  // width of 150 matches, 250 does not, and 79.9999999 still does.
  const double at = length.value_or(INFINITY);
  return at >= answer - 1e-6 && at <= proposed.value_or(INFINITY);
}
}  // namespace

Point alignedOrigin(const Size& size, const Rect& area, const Alignment& a) {
  // Alignment fractions place the size in the leftover space: area x 10, width 100, size 40 and
  // a.x 0.5 give 10 + 60 × 0.5 = 40.
  return {area.origin.x + (area.size.width - size.width) * a.x, area.origin.y + (area.size.height - size.height) * a.y};
}

bool ShapeNode::isOpaqueToTaps() const {
  // A stroke decides over any fill; with neither set, the foreground colour decides.
  if (drawing.stroke) return isHittable(*drawing.stroke);
  return isHittable(drawing.fill.value_or(foreground));
}

bool ShapeNode::fillsWithMaterial() const {
  // A stroked shape never counts, even if its fill is a material.
  return !drawing.stroke && drawing.fill && std::holds_alternative<Material>(*drawing.fill);
}

std::string ShapeNode::details() const {
  std::string text = drawing.stroke ? "stroke " + describe(*drawing.stroke) : "fill " + describe(drawing.fill.value_or(foreground));
  // The trim is reported only when it differs from the full 0 to 1 range.
  if (drawing.trimFrom != 0 || drawing.trimTo != 1) {
    text += " trim " + std::to_string(drawing.trimFrom) + "-" + std::to_string(drawing.trimTo);
  }
  return text;
}

Size ShapeNode::measure(const Proposal& p) {
  // Infinite proposals are returned as they are; only absent axes get the default length.
  return {orAbsent(p.width, defaults::absentShapeLength), orAbsent(p.height, defaults::absentShapeLength)};
}

Size SpacerNode::measure(const Proposal& p) {
  // With no stack axis set, the spacer takes the proposal on both axes.
  if (!axis_) return {orAbsent(p.width, minLength_), orAbsent(p.height, minLength_)};
  const std::optional<double>& along = *axis_ == Axis::vertical ? p.height : p.width;
  // In a stack it has zero length across and at least its minimum along: a minimum of 8 in a
  // VStack gives 0×8 under a proposed height of 0 and 0×120 under 120.
  const double length = std::max(minLength_, orAbsent(along, minLength_));
  return *axis_ == Axis::vertical ? Size{0, length} : Size{length, 0};
}

std::string TextNode::details() const {
  char size[32];
  // `%g` keeps the sizes short; the 32-byte buffer holds both numbers.
  std::snprintf(size, sizeof size, " %g/%gpt", shown_.requestedSize, shown_.usedSize);
  return "\"" + request.text + "\" " + shown_.face + size + " lines " + std::to_string(shown_.lineCount);
}

Size TextNode::measure(const Proposal& p) {
  // A text offered a size between an answer it gave and the proposal that gave it
  // keeps that layout, as the platform's text does. Pango can need a little more
  // than the width of the widest line it laid out to break the lines there again,
  // and a parent that places the text at its answer would then get other, narrower
  // lines at its leading edge.
  for (const Measured& m : measured_) {
    // Entries are checked in the order they were measured, and the first one that matches both
    // axes wins.
    if (between(p.width, m.size.width, m.proposal.width) && between(p.height, m.size.height, m.proposal.height)) {
      return m.size;
    }
  }
  // On a miss, the text is measured with the proposal's axes, absent ones included, and the result
  // is cached together with the proposal.
  TextRequest r = request;
  r.width = p.width;
  r.height = p.height;
  TextMeasurement m = measureText(r);
  measured_.push_back({Size{sanitizedSize(m.size.width), sanitizedSize(m.size.height)}, m, p});
  return m.size;
}

void TextNode::placeChildren() {
  // Drawing reuses the cached layout whose answer equals the frame exactly, with the request that
  // produced it, so its lines are the ones the parent measured. Only when none matches is the text
  // measured again at the frame size.
  shownRequest_ = request;
  for (const Measured& m : measured_) {
    if (m.size == frame.size) {
      shown_ = m.measurement;
      shownRequest_.width = m.proposal.width;
      shownRequest_.height = m.proposal.height;
      return;
    }
  }
  shownRequest_.width = frame.size.width;
  shownRequest_.height = frame.size.height;
  shown_ = measureText(shownRequest_);
}

namespace {
// A spacer, or a spacer in frames or padding.
bool isSpacer(const Node& node) {
  // Wrappers count only with exactly one child, at any depth, so a spacer inside padding inside a
  // frame still counts.
  if (dynamic_cast<const SpacerNode*>(&node)) return true;
  auto* wrapper = dynamic_cast<const WrapperNode*>(&node);
  return wrapper && wrapper->children.size() == 1 && isSpacer(wrapper->child());
}
}  // namespace

// The kind name follows the axis.
StackNode::StackNode(Axis axis, double alignment, double spacing)
    : Node(axis == Axis::vertical ? "VStack" : "HStack"), axis_(axis), alignment_(alignment), spacing_(spacing) {}

// Serves both measuring (with `answers` null) and placing (collecting each child's size in child
// order).
Size StackNode::arrange(const Proposal& p, std::vector<Size>* answers) {
  const size_t n = children.size();
  // An empty stack answers zero and adds no spacing.
  if (n == 0) return {};
  const bool vertical = axis_ == Axis::vertical;
  const std::optional<double> across = vertical ? p.width : p.height;
  const std::optional<double> along = vertical ? p.height : p.width;
  auto propose = [&](std::optional<double> length) {
    return vertical ? Proposal{across, length} : Proposal{length, across};
  };
  auto alongOf = [&](const Size& s) { return vertical ? s.height : s.width; };
  auto acrossOf = [&](const Size& s) { return vertical ? s.width : s.height; };

  // Spacing goes only between children: 3 children with spacing 8 add 16.
  const double spacingTotal = spacing_ * static_cast<double>(n - 1);
  std::vector<Size> sizes(n);
  // With no length along the axis, each child answers its ideal length along with the across
  // proposal.
  if (!along) {
    for (size_t i = 0; i < n; ++i) sizes[i] = children[i]->sizeThatFits(propose(std::nullopt));
  } else {
    std::vector<double> mins(n), maxs(n);
    std::vector<bool> spacer(n);
    double remaining = *along - spacingTotal;
    for (size_t i = 0; i < n; ++i) {
      spacer[i] = isSpacer(*children[i]);
      // Probing with 0 and with infinity gives each child's smallest and largest length; their
      // difference is its flexibility.
      mins[i] = alongOf(children[i]->sizeThatFits(propose(0.0)));
      maxs[i] = alongOf(children[i]->sizeThatFits(propose(INFINITY)));
      remaining -= mins[i];
    }
    // The other children settle first, least flexible first, each offered an
    // equal share of what is left among them; spacers then share the rest.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Non-spacers sort before spacers; within each group they go by flexibility, and the stable
    // sort keeps source order on ties.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      if (spacer[a] != spacer[b]) return !spacer[a];
      return maxs[a] - mins[a] < maxs[b] - mins[b];
    });
    size_t others = static_cast<size_t>(std::count(spacer.begin(), spacer.end(), false));
    size_t spacers = n - others;
    for (size_t i : order) {
      size_t& left = spacer[i] ? spacers : others;
      // `left` counts the unsettled children of the same group. For example, along 200 with no
      // spacing, two children with minimums of 20 and maximums of 50 and 300 give remaining 160:
      // the first is offered 20 + 80 = 100 and takes 50, leaving 130; the second is offered 20 +
      // 130 = 150.
      const double offer = mins[i] + std::max(remaining, 0.0) / static_cast<double>(left--);
      sizes[i] = children[i]->sizeThatFits(propose(offer));
      // A child that takes more than its offer can drive `remaining` negative; later offers then
      // fall back to their minimums.
      remaining -= alongOf(sizes[i]) - mins[i];
    }
  }
  // The length along the axis is the sum of the answers plus spacing; the length across is the
  // widest answer, whatever the proposal said.
  double total = spacingTotal, widest = 0;
  for (const Size& s : sizes) {
    total += alongOf(s);
    widest = std::max(widest, acrossOf(s));
  }
  if (answers) *answers = std::move(sizes);
  return vertical ? Size{widest, total} : Size{total, widest};
}

void StackNode::placeChildren() {
  std::vector<Size> sizes;
  // Re-arranging with the frame size gives the sizes that measuring at that size gave.
  arrange(proposalOf(frame.size), &sizes);
  const bool vertical = axis_ == Axis::vertical;
  double at = vertical ? frame.origin.y : frame.origin.x;
  for (size_t i = 0; i < children.size(); ++i) {
    const Size& s = sizes[i];
    if (vertical) {
      // `alignment_` is a fraction of the space left across: 0 puts the child at the leading or
      // top edge, 0.5 centres it.
      children[i]->place({{frame.origin.x + (frame.size.width - s.width) * alignment_, at}, s});
      at += s.height + spacing_;
    } else {
      children[i]->place({{at, frame.origin.y + (frame.size.height - s.height) * alignment_}, s});
      at += s.width + spacing_;
    }
  }
}

// Every child gets the same proposal; the answer is the largest on each axis, and zero with no
// children.
Size ZStackNode::measure(const Proposal& p) {
  Size size;
  for (auto& child : children) {
    const Size s = child->sizeThatFits(p);
    size = {std::max(size.width, s.width), std::max(size.height, s.height)};
  }
  return size;
}

void ZStackNode::placeChildren() {
  for (auto& child : children) {
    // Each child is sized again at the frame and aligned on its own.
    const Size s = child->sizeThatFits(proposalOf(frame.size));
    child->place({alignedOrigin(s, frame, alignment_), s});
  }
}

WrapperNode::WrapperNode(std::string wrapperKind, NodePtr child) : Node(std::move(wrapperKind)) {
  // The one child is kept at the front of `children`, where `child()` reads it.
  children.push_back(std::move(child));
}

AspectRatioNode::AspectRatioNode(NodePtr child, std::optional<double> ratio, ContentMode mode)
    : WrapperNode("AspectRatio", std::move(child)), mode_(mode) {
  // Only a finite positive ratio is kept; otherwise `measure` derives one from the child's ideal
  // size.
  if (ratio && std::isfinite(*ratio) && *ratio > 0) ratio_ = ratio;
}

Size AspectRatioNode::measure(const Proposal& p) {
  double r = ratio_.value_or(0);
  const Size ideal = child().sizeThatFits({});
  // An ideal of 200×100 gives 2; if either ideal side is 0, the ratio is 1.
  if (r <= 0) r = ideal.width > 0 && ideal.height > 0 ? ideal.width / ideal.height : 1;
  // Infinite proposals are treated as absent.
  auto finite = [](const std::optional<double>& v) { return v && std::isfinite(*v) ? v : std::nullopt; };
  const std::optional<double> w = finite(p.width), h = finite(p.height);
  Size size;
  if (w && h) {
    // Proposal 300×100 with r 2: fit takes min(300, 200) = 200, giving 200×100; fill takes 300,
    // giving 300×150.
    const double width = mode_ == ContentMode::fit ? std::min(*w, *h * r) : std::max(*w, *h * r);
    size = {width, width / r};
  } else if (w) {
    size = {*w, *w / r};
  } else if (h) {
    size = {*h * r, *h};
  } else {
    // With neither axis proposed, the ideal width sets the size.
    size = {ideal.width, ideal.width / r};
  }
  // The ratio only shapes the proposal: the child decides its size (a fixed frame keeps its own).
  return child().sizeThatFits({size.width, size.height});
}

void AspectRatioNode::placeChildren() {
  // The child is asked again at the frame and centred in it.
  const Size c = child().sizeThatFits(proposalOf(frame.size));
  child().place({alignedOrigin(c, frame, Alignment::center()), c});
}

PaddingNode::PaddingNode(NodePtr child, EdgeInsets insets)
    : WrapperNode("Padding", std::move(child)),
      insets_{finiteOrZero(insets.top), finiteOrZero(insets.leading), finiteOrZero(insets.bottom),
              finiteOrZero(insets.trailing)} {}

std::string PaddingNode::details() const {
  char text[80];
  std::snprintf(text, sizeof text, "insets %g %g %g %g", insets_.top, insets_.leading, insets_.bottom, insets_.trailing);
  return text;
}

Proposal PaddingNode::inner(const Proposal& p) const {
  // Leading and trailing shrink the width; top and bottom shrink the height.
  return {shrink(p.width, insets_.leading + insets_.trailing), shrink(p.height, insets_.top + insets_.bottom)};
}

Size PaddingNode::measure(const Proposal& p) {
  const Size c = child().sizeThatFits(inner(p));
  // A child of 50×20 with 8 on every side gives 66×36.
  return {c.width + insets_.leading + insets_.trailing, c.height + insets_.top + insets_.bottom};
}

void PaddingNode::placeChildren() {
  const Size c = child().sizeThatFits(inner(proposalOf(frame.size)));
  // The child starts at the leading and top insets; its size was already reduced by all four.
  child().place({{frame.origin.x + insets_.leading, frame.origin.y + insets_.top}, c});
}

FrameNode::FrameNode(NodePtr child, FrameSize size) : WrapperNode("Frame", std::move(child)), size_(size) {
  // The fixed lengths are passed through `sanitizedSize`.
  if (size_.width) size_.width = sanitizedSize(*size_.width);
  if (size_.height) size_.height = sanitizedSize(*size_.height);
}

Size FrameNode::measure(const Proposal& p) {
  // A fixed axis proposes its own length and answers it whatever the child says; an unset axis
  // passes the parent's proposal and takes the child's answer.
  const Size c = child().sizeThatFits({size_.width ? size_.width : p.width, size_.height ? size_.height : p.height});
  return {size_.width.value_or(c.width), size_.height.value_or(c.height)};
}

void FrameNode::placeChildren() {
  // The child keeps its own answer and is aligned in the frame.
  const Size c = child().sizeThatFits(proposalOf(frame.size));
  child().place({alignedOrigin(c, frame, size_.alignment), c});
}

FlexibleFrameNode::FlexibleFrameNode(NodePtr child, FlexibleFrame flexible)
    : WrapperNode("FlexibleFrame", std::move(child)), frame_(flexible) {
  for (auto* v : {&frame_.minWidth, &frame_.idealWidth, &frame_.maxWidth, &frame_.minHeight, &frame_.idealHeight,
                  &frame_.maxHeight}) {
    // Positive infinity is kept as it is; every other set bound is passed through `sanitizedSize`.
    if (*v && !(std::isinf(**v) && **v > 0)) *v = sanitizedSize(**v);
  }
}

Size FlexibleFrameNode::measure(const Proposal& p) {
  // An absent proposal falls back to the ideal, which may also be absent.
  const std::optional<double> pw = p.width ? p.width : frame_.idealWidth;
  const std::optional<double> ph = p.height ? p.height : frame_.idealHeight;
  // The child is offered the proposal clamped into the bounds.
  const Size c = child().sizeThatFits({clampAxis(pw, frame_.minWidth, frame_.maxWidth),
                                       clampAxis(ph, frame_.minHeight, frame_.maxHeight)});
  return {flexibleAxis(pw, c.width, frame_.minWidth, frame_.maxWidth),
          flexibleAxis(ph, c.height, frame_.minHeight, frame_.maxHeight)};
}

void FlexibleFrameNode::placeChildren() {
  // Placement clamps the frame size itself; with both axes present, the ideal plays no part.
  const Size c = child().sizeThatFits({clampAxis(frame.size.width, frame_.minWidth, frame_.maxWidth),
                                       clampAxis(frame.size.height, frame_.minHeight, frame_.maxHeight)});
  child().place({alignedOrigin(c, frame, frame_.alignment), c});
}

void FixedSizeNode::placeChildren() {
  // Fixed axes are offered nothing, so the child takes its ideal size there and is centred.
  const Size c = child().sizeThatFits(inner(proposalOf(frame.size)));
  child().place({alignedOrigin(c, frame, Alignment::center()), c});
}

void PassNode::placeChildren() {
  // The child is re-asked at the frame and centred.
  const Size c = child().sizeThatFits(proposalOf(frame.size));
  child().place({alignedOrigin(c, frame, Alignment::center()), c});
}

namespace {
// The rect stretched to the screen's edges on the sides where it reaches the safe
// rect's edge (on it, or past it into the bar).
Rect underSafeArea(const Rect& r, const ScreenInfo& screen, Edges edges) {
  const Rect safe = screen.safeRect();
  constexpr double near = 0.5;
  double minX = r.origin.x, minY = r.origin.y, maxX = minX + r.size.width, maxY = minY + r.size.height;
  // `near` gives half a point of slack. With screen height 800 and a safe rect spanning y 50 to
  // 766, a rect starting at 50 is below 50.5, so it grows up to 0; a rect already above 0 keeps
  // its top.
  if (edges.has(Edge::top) && minY < safe.origin.y + near) minY = std::min(minY, 0.0);
  if (edges.has(Edge::leading) && minX < safe.origin.x + near) minX = std::min(minX, 0.0);
  // Likewise a bottom edge at 766 is above 765.5, so it reaches 800.
  if (edges.has(Edge::bottom) && maxY > safe.origin.y + safe.size.height - near) maxY = std::max(maxY, screen.size.height);
  if (edges.has(Edge::trailing) && maxX > safe.origin.x + safe.size.width - near) maxX = std::max(maxX, screen.size.width);
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

// A colour, gradient or material background reaches under the safe area.
bool fillsUnderSafeArea(const Node& node) {
  // Decided by the kind string alone.
  return node.kind == "Color" || node.kind == "LinearGradient" || node.kind == "Material";
}
}  // namespace

void IgnoresSafeAreaNode::placeChildren() {
  // The frame grows first, so the child is sized and centred in the enlarged rect; `screen` must
  // already be set.
  frame = underSafeArea(frame, *screen, edges_);
  PassNode::placeChildren();
}

EffectNode::EffectNode(NodePtr child, Point offset, double degrees, double scale)
    : PassNode("Effect", std::move(child)),
      offset_{finiteOrZero(offset.x), finiteOrZero(offset.y)},
      degrees_(finiteOrZero(degrees)),
      scale_(std::isfinite(scale) ? scale : 1) {}

Affine EffectNode::effect() const {
  const double cx = frame.origin.x + frame.size.width / 2, cy = frame.origin.y + frame.size.height / 2;
  // Rotation and scale are taken about the frame's centre, with degrees turned into radians; the
  // offset's translation is the last factor in the chain.
  const Affine aboutCentre = Affine::translation(cx, cy)
                                 .after(Affine::rotation(degrees_ * M_PI / 180))
                                 .after(Affine::scale(scale_, scale_))
                                 .after(Affine::translation(-cx, -cy));
  return aboutCentre.after(Affine::translation(offset_.x, offset_.y));
}

void EffectNode::show(const std::vector<double>& values) {
  // Samples come in the order `values()` gives; any other length is ignored.
  if (values.size() != 4) return;
  offset_ = {values[0], values[1]};
  degrees_ = values[2];
  scale_ = values[3];
}

Affine TransitionNode::effect() const {
  switch (transition_) {
    case Transition::scale: {
      const double cx = frame.origin.x + frame.size.width / 2, cy = frame.origin.y + frame.size.height / 2;
      // `progress` is the scale factor about the centre: 0.5 halves the child.
      return Affine::translation(cx, cy).after(Affine::scale(progress_, progress_)).after(Affine::translation(-cx, -cy));
    }
    case Transition::slide:  // in from (and out to) past the leading edge
      // For frame x 20 and width 100, progress 0 shifts by -120, putting the trailing edge at x 0.
      return Affine::translation(-(1 - progress_) * (frame.origin.x + frame.size.width), 0);
    default:
      // Identity and opacity transitions draw without a transform.
      return {};
  }
}

void TransitionNode::show(double progress) {
  progress_ = progress;
  // Opacity is multiplied by the progress clamped to 0 to 1, not replaced by it.
  if (transition_ == Transition::opacity) opacity *= std::clamp(progress, 0.0, 1.0);
}

std::string TransitionNode::details() const {
  // The name table is indexed by the enum's underlying value.
  static const char* const names[] = {"identity", "opacity", "scale", "slide"};
  return std::string(names[static_cast<int>(transition_)]) + " " + std::to_string(progress_) + (ghost ? " ghost" : "");
}

std::string EffectNode::details() const {
  char text[96];
  // The 96-byte buffer holds all four numbers.
  std::snprintf(text, sizeof text, "offset (%g, %g) rotation %g scale %g", offset_.x, offset_.y, degrees_, scale_);
  return text;
}

LayeredNode::LayeredNode(NodePtr primary, NodePtr secondary, Alignment alignment, bool secondaryAbove)
    : Node(secondaryAbove ? "Overlay" : "Background"), alignment_(alignment), above_(secondaryAbove) {
  // Children are stored in drawing order, with the one below first; `primary()` and `secondary()`
  // map back using `above_`.
  if (above_) {
    children = {std::move(primary), std::move(secondary)};
  } else {
    children = {std::move(secondary), std::move(primary)};
  }
}

void LayeredNode::placeChildren() {
  // The primary child always fills the frame.
  primary().place(frame);
  // Only a colour, gradient or material background is stretched, and only when there is a screen,
  // on every edge it reaches.
  if (!above_ && screen && fillsUnderSafeArea(secondary())) {
    secondary().place(underSafeArea(frame, *screen, allEdges));
    return;
  }
  // Otherwise the secondary child is proposed the frame size and aligned in it.
  const Size s = secondary().sizeThatFits(proposalOf(frame.size));
  secondary().place({alignedOrigin(s, frame, alignment_), s});
}

void seeScreen(Node& node, const ScreenInfo* screen) {
  // Sets the screen on the whole subtree, depth first.
  node.screen = screen;
  for (auto& child : node.children) seeScreen(*child, screen);
}

Size GeometryNode::measure(const Proposal& p) {
  return {orAbsent(p.width, defaults::absentShapeLength), orAbsent(p.height, defaults::absentShapeLength)};
}

void GeometryNode::placeChildren() {
  // Dereferences `screen`, so a screen must be set before placement.
  const Rect safe = screen->safeRect();
  GeometryProxy proxy;
  proxy.size = frame.size;
  // How much of the frame lies past a safe edge, clamped to the frame's length. A frame from y 0
  // of height 800 with the safe rect starting at y 47 gets a top inset of 47.
  auto outside = [](double before, double after, double length) { return std::clamp(after - before, 0.0, length); };
  proxy.safeAreaInsets = {
      outside(frame.origin.y, safe.origin.y, frame.size.height),
      outside(frame.origin.x, safe.origin.x, frame.size.width),
      outside(safe.origin.y + safe.size.height, frame.origin.y + frame.size.height, frame.size.height),
      outside(safe.origin.x + safe.size.width, frame.origin.x + frame.size.width, frame.size.width)};
  // The content is built anew at every placement and replaces the previous children.
  children = content_(proxy);
  for (auto& child : children) {
    child->parent = this;
    seeScreen(*child, screen);  // content built during placement lays out on the reader's screen
    const Size s = child->sizeThatFits(proposalOf(frame.size));
    // Each child sits at the frame's origin with its own size, without alignment.
    child->place({frame.origin, s});
  }
}

Size ScrollNode::measure(const Proposal& p) {
  // The content gets the proposed width and no height, so it answers its full height; absent axes
  // then take the content's size.
  const Size c = child().sizeThatFits({p.width, std::nullopt});
  return {orAbsent(p.width, c.width), orAbsent(p.height, c.height)};
}

void ScrollNode::placeChildren() {
  const Size c = child().sizeThatFits({frame.size.width, std::nullopt});
  // A non-finite offset becomes 0, and the offset is kept between 0 and the overflow: content 1000
  // high in a 400 frame allows up to 600.
  contentOffset = std::clamp(finiteOrZero(contentOffset), 0.0, std::max(0.0, c.height - frame.size.height));
  // Scrolling moves the content up by the offset.
  child().place({{frame.origin.x, frame.origin.y - contentOffset}, c});
}

Size GridRowNode::measure(const Proposal& p) {
  Size size;
  for (auto& cell : children) {
    // Cells sit side by side: the widths add up and the tallest cell sets the height.
    const Size s = cell->sizeThatFits({std::nullopt, p.height});
    size = {size.width + s.width, std::max(size.height, s.height)};
  }
  return size;
}

GridNode::Plan GridNode::plan(const Proposal& p) {
  Plan plan;
  size_t columns = 0;
  for (auto& row : children) {
    std::vector<Cell> cells;
    // Cells of a GridRow take consecutive columns, each spanning its `gridColumns`, at least 1.
    if (row->kind == "GridRow") {
      size_t at = 0;
      for (auto& cell : row->children) {
        const size_t span = static_cast<size_t>(std::max(1, cell->gridColumns));
        cells.push_back({cell.get(), at, span});
        at += span;
      }
      columns = std::max(columns, at);
    } else {
      // A span of 0 marks a row that is not a GridRow; it is resolved to the full column count
      // below.
      cells.push_back({row.get(), 0, 0});  // spans every column
    }
    plan.rows.push_back(std::move(cells));
  }
  for (auto& cells : plan.rows) {
    for (auto& cell : cells) {
      if (cell.span == 0) cell.span = std::max<size_t>(columns, 1);
    }
  }
  // A grid always has at least one column.
  columns = std::max<size_t>(columns, 1);
  plan.columnWidths.assign(columns, 0);
  std::vector<bool> flexible(columns, false);
  // Columns can only be flexible under a finite positive proposed width.
  const double probe = p.width && std::isfinite(*p.width) ? *p.width : 0;
  for (auto& cells : plan.rows) {
    for (auto& cell : cells) {
      // Only single-column cells set column widths.
      if (cell.span != 1 || cell.column >= columns) continue;
      const double ideal = cell.node->sizeThatFits({}).width;
      plan.columnWidths[cell.column] = std::max(plan.columnWidths[cell.column], ideal);
      // A column is flexible if any of its cells grows when offered the probe width.
      if (probe > 0 && cell.node->sizeThatFits({probe, std::nullopt}).width > ideal) flexible[cell.column] = true;
    }
  }
  const size_t flexibleCount = static_cast<size_t>(std::count(flexible.begin(), flexible.end(), true));
  if (flexibleCount > 0 && probe > 0) {
    // Probe 300, spacing 10, three columns, one fixed at 60 and two flexible with ideals of 40:
    // the rest is 300 - 20 - 60 = 220, so each flexible column gets 110. A flexible column never
    // shrinks below its ideal.
    double rest = probe - hSpacing_ * static_cast<double>(columns - 1);
    for (size_t c = 0; c < columns; ++c) {
      if (!flexible[c]) rest -= plan.columnWidths[c];
    }
    for (size_t c = 0; c < columns; ++c) {
      if (flexible[c]) plan.columnWidths[c] = std::max(plan.columnWidths[c], rest / static_cast<double>(flexibleCount));
    }
  }
  for (auto& cells : plan.rows) {
    double height = 0;
    // Each row is as tall as its tallest cell measured at its span's width.
    for (auto& cell : cells) height = std::max(height, cell.node->sizeThatFits({spanWidth(plan, cell), std::nullopt}).height);
    plan.rowHeights.push_back(height);
  }
  return plan;
}

double GridNode::spanWidth(const Plan& plan, const Cell& cell) const {
  double width = hSpacing_ * static_cast<double>(cell.span - 1);
  // Spacing is counted between spanned columns; columns past the end are skipped.
  for (size_t c = cell.column; c < cell.column + cell.span && c < plan.columnWidths.size(); ++c) {
    width += plan.columnWidths[c];
  }
  return width;
}

Size GridNode::measure(const Proposal& p) {
  const Plan grid = plan(p);
  double width = hSpacing_ * static_cast<double>(grid.columnWidths.size() - 1);
  for (double w : grid.columnWidths) width += w;
  // A grid with no rows is 0 tall.
  double height = grid.rowHeights.empty() ? 0 : vSpacing_ * static_cast<double>(grid.rowHeights.size() - 1);
  for (double h : grid.rowHeights) height += h;
  return {width, height};
}

void GridNode::placeChildren() {
  // Placing re-plans with the frame size, so the columns match a measure at that size.
  const Plan grid = plan(proposalOf(frame.size));
  std::vector<double> columnX(grid.columnWidths.size());
  double x = frame.origin.x;
  for (size_t c = 0; c < columnX.size(); ++c) {
    columnX[c] = x;
    x += grid.columnWidths[c] + hSpacing_;
  }
  double y = frame.origin.y;
  for (size_t r = 0; r < grid.rows.size(); ++r) {
    const double rowHeight = grid.rowHeights[r];
    Node& row = *children[r];
    // Row nodes get a full-width frame directly; the grid itself places their cells.
    if (row.kind == "GridRow") row.frame = {{frame.origin.x, y}, {frame.size.width, rowHeight}};
    for (const Cell& cell : grid.rows[r]) {
      const double width = spanWidth(grid, cell);
      const Size s = cell.node->sizeThatFits({width, std::nullopt});
      // Each cell is aligned inside the rect of its span and its row's height.
      cell.node->place({alignedOrigin(s, {{columnX[cell.column], y}, {width, rowHeight}}, alignment_), s});
    }
    y += rowHeight + vSpacing_;
  }
}

}  // namespace Quellora::platform::ui
