#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/CancelToken.h"
#include "quellora/platform/ui/Color.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Environment.h"
#include "quellora/platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PathData.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/State.h"

namespace Quellora::platform::ui {

class Ctx;
class View;
struct ViewImpl;
struct ToolbarItem;

// How a navigation bar shows its title: in the 44-point bar, or large in a band
// below it; automatic is large at the root of a stack (every stack here).
enum class TitleDisplayMode { automatic, inlineTitle, large };

// A button of an alert: tapping it runs the action, then dismisses the alert.
struct AlertButton {
  enum class Role { standard, cancel, destructive };
  std::string title;
  Role role = Role::standard;
  std::function<void()> action{};
};

// A modifier value whose number animates: body(content) draws it at its current
// value, which the host moves through setAnimatableData.
template <class M>
concept AnimatableModifierValue = requires(const M& m, M& mutableM, const View& content, double v) {
  { m.animatableData() } -> std::convertible_to<double>;
  mutableM.setAnimatableData(v);
  { m.body(content) } -> std::convertible_to<View>;
};

template <class C>
concept Composite = requires(const C& c, Ctx& ctx) {
  { c.body(ctx) } -> std::convertible_to<View>;
};

struct FrameSize {
  std::optional<double> width{};
  std::optional<double> height{};
  Alignment alignment{};
};

struct FlexibleFrame {
  std::optional<double> minWidth{};
  std::optional<double> idealWidth{};
  std::optional<double> maxWidth{};
  std::optional<double> minHeight{};
  std::optional<double> idealHeight{};
  std::optional<double> maxHeight{};
  Alignment alignment{};
};

// An immutable view value: a primitive, a composite (any type with
// `View body(Ctx&) const`) or a modifier wrapping another view.
class View {
 public:
  View();  // the empty view
  View(const Color& color);
  // A gradient or material filling the proposal (like a colour).
  View(const LinearGradient& gradient);
  View(Material material);
  template <Composite C>
  View(C composite)
      : View(composite_(typeid(C), [c = std::move(composite)](Ctx& ctx) -> View { return c.body(ctx); })) {}
  explicit View(std::shared_ptr<const ViewImpl> impl) : impl_(std::move(impl)) {}

  // Layout
  View padding(double length = defaults::padding) const;
  View padding(Edges edges, double length = defaults::padding) const;
  View padding(EdgeInsets insets) const;
  View frame(const FrameSize& size) const;
  View frame(const FlexibleFrame& frame) const;
  View fixedSize(bool horizontal = true, bool vertical = true) const;
  View ignoresSafeArea(Edges edges = allEdges) const;
  View overlay(View content, Alignment alignment = Alignment::center()) const;
  View background(View content, Alignment alignment = Alignment::center()) const;
  View gridCellColumns(int count) const;
  // Sizes to `ratio` (width / height; the child's ideal ratio when absent): the
  // largest such size inside the proposal (fit) or the smallest covering it (fill).
  View aspectRatio(std::optional<double> ratio = std::nullopt, bool fill = false) const;
  View zIndex(double z) const;

  // Effects (transforms about the node's own frame; layout is unchanged)
  View offset(double x, double y) const;
  View rotationEffect(double degrees) const;
  View scaleEffect(double scale) const;
  View opacity(double value) const;
  View clipped() const;
  // How the view enters and leaves under an animated change; a removed view stays
  // as an untappable ghost until its track ends.
  View transition(Transition transition) const;

  // Drawing
  // A shadow of the drawing: its alpha blurred by `radius`, in `color`, at (x, y).
  View shadow(double radius, double x = 0, double y = 0) const;
  View shadow(Color color, double radius, double x = 0, double y = 0) const;
  // `layers` nested shadows in place: the glow thickens with the layers.
  View glow(Color color, double radius, int layers) const;
  // Clips drawing and taps to `shape` laid out in the frame.
  View clipShape(View shape) const;
  View cornerRadius(double radius) const;
  // Shows the drawing through the alpha of `content` laid out in the frame.
  View mask(View content) const;

  // Shapes only (ignored on other views).
  View fill(ShapeStyle style) const;
  View stroke(ShapeStyle style, StrokeStyle strokeStyle = {}) const;
  // A stroke inside the outline (inset by half the line width).
  View strokeBorder(ShapeStyle style, StrokeStyle strokeStyle = {}) const;
  View trim(double from, double to) const;
  // A Path shape whose outline depends on a number: the number animates like any
  // render property and the outline is drawn at the value shown.
  View animatable(double value, std::function<std::optional<PathData>(const Rect&, double)> outline) const;
  // A modifier with animatable data: `body(content, shown)` is built with the
  // value shown now. Under an animated change of `value` it is built again, with
  // the interpolated value, each time the host samples a frame (for a label that
  // counts, say); without animation it is built with `value` at once.
  View animatableModifier(double value, std::function<View(const View& content, double shown)> body) const;
  // Applies a modifier value with animatable data (see animatableModifier).
  template <AnimatableModifierValue M>
  View modifier(M modifier) const {
    const double value = modifier.animatableData();
    return animatableModifier(value, [modifier = std::move(modifier)](const View& content, double shown) {
      M atShown = modifier;
      atShown.setAnimatableData(shown);
      return View(atShown.body(content));
    });
  }
  View inset(double amount) const;

  // Identity, testing, interaction
  View id(std::string key) const;
  View testId(std::string id) const;
  View disabled(bool isDisabled = true) const;
  // False: taps pass through this view to what lies behind it.
  View allowsHitTesting(bool enabled) const;
  View onTapGesture(std::function<void()> action) const;
  // Focus follows the binding (see Ctx::focusState); the host keeps one focused node.
  View focused(Binding<bool> isFocused) const;
  View accessibilityLabel(std::string label) const;
  View accessibilityHint(std::string hint) const;

  // Controls
  // Presents an alert over the screen while `isPresented` holds; any of its
  // buttons dismisses it (clearing the binding). Without buttons it has "OK".
  View alert(std::string title, Binding<bool> isPresented, std::vector<AlertButton> buttons = {},
             std::string message = {}) const;
  // The title and items the enclosing NavigationStack shows in its bar.
  View navigationTitle(std::string title) const;
  View toolbar(std::vector<ToolbarItem> items) const;
  // Hides (or shows again) the enclosing NavigationStack's bar; the innermost call wins.
  View navigationBarHidden(bool hidden = true) const;
  // Inline or large title for the enclosing NavigationStack's bar; the innermost call wins.
  View navigationBarTitleDisplayMode(TitleDisplayMode mode) const;
  // The bar has no back button here: this changes nothing.
  View navigationBarBackButtonHidden(bool = true) const { return *this; }

  // Lifecycle
  View onAppear(std::function<void()> action) const;
  View onDisappear(std::function<void()> action) const;
  View task(std::function<void(CancelToken)> work) const;
  // Calls `action(old, new)` when `value` differs from the one seen at the last
  // update; never for the first value.
  template <class T>
  View onChange(T value, std::function<void(const T&, const T&)> action) const {
    return onChangeErased(
        std::make_shared<const T>(std::move(value)),
        [](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); },
        [action = std::move(action)](const void* o, const void* n) {
          action(*static_cast<const T*>(o), *static_cast<const T*>(n));
        });
  }

  // Tags the nodes below with `animation` in the update where `value` changes.
  template <class T>
  View animation(Animation animation, T value) const {
    return animationErased(animation, std::make_shared<const T>(std::move(value)),
                           [](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); });
  }

  // Environment (the innermost value wins)
  View font(Font font) const;
  View fontWeight(FontWeight weight) const;
  View foregroundColor(Color color) const;
  View tint(Color color) const;
  View buttonStyle(ButtonStyle style) const { return environment(env::buttonStyle, style); }
  View lineLimit(std::optional<int> lines) const;
  View minimumScaleFactor(double factor) const;
  View lineSpacing(double spacing) const;
  View multilineTextAlignment(TextAlignment alignment) const;
  View locale(std::string languageCode) const;
  template <class T>
  View environment(const EnvKey<T>& key, T value) const {
    return withEnvironment([key = &key, value](EnvironmentValues& e) { e.set(*key, value); });
  }
  template <class T>
  View environmentObject(std::shared_ptr<T> object) const {
    return withEnvironment([object](EnvironmentValues& e) { e.setObject(typeid(T), object); });
  }
  View withEnvironment(std::function<void(EnvironmentValues&)> change) const;

  const std::shared_ptr<const ViewImpl>& impl() const { return impl_; }

 private:
  static std::shared_ptr<const ViewImpl> composite_(const std::type_info& type, std::function<View(Ctx&)> body);
  View animationErased(Animation animation, std::shared_ptr<const void> value,
                       bool (*equal)(const void*, const void*)) const;
  View onChangeErased(std::shared_ptr<const void> value, bool (*equal)(const void*, const void*),
                      std::function<void(const void*, const void*)> action) const;

  std::shared_ptr<const ViewImpl> impl_;
};

struct ToolbarItem {
  enum class Placement { leading, trailing };
  Placement placement = Placement::trailing;
  View content;
};

}  // namespace Quellora::platform::ui
