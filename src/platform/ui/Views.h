#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/PathData.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/View.h"

namespace Quellora::platform::ui {

struct StackOptions {
  Alignment alignment = Alignment::center();  // VStack uses x, HStack y
  std::optional<double> spacing{};
};

struct GridOptions {
  Alignment alignment = Alignment::center();
  double horizontalSpacing = defaults::gridSpacing;
  double verticalSpacing = defaults::gridSpacing;
};

struct GeometryProxy {
  Size size;
  EdgeInsets safeAreaInsets;
};

enum class ShapeKind { rectangle, roundedRectangle, circle, capsule, roundedCorners };

View EmptyView();
View Spacer(double minLength = defaults::spacerMinLength);
View Divider();
// A spinner (20 x 20).
View ProgressView();
// A bar 4 points high across the offered width showing `fraction` (0...1).
View ProgressView(double fraction);
// An icon and a title, 8 apart.
View Label(const std::string& title, View icon);
// A shape filled with the foreground colour unless styled (fill, stroke, ...).
// Corner radii: top-leading, top-trailing, bottom-leading, bottom-trailing;
// they clamp to half the shorter side when drawn.
View Shape(ShapeKind kind, std::array<double, 4> cornerRadii = {}, CornerStyle style = CornerStyle::circular);
inline View Rectangle() { return Shape(ShapeKind::rectangle); }
inline View RoundedRectangle(double radius, CornerStyle style = CornerStyle::circular) {
  return Shape(ShapeKind::roundedRectangle, {radius, radius, radius, radius}, style);
}
inline View Circle() { return Shape(ShapeKind::circle); }
// A shape whose outline `outline` makes for its frame; absent draws nothing.
View Path(std::function<std::optional<PathData>(const Rect&)> outline);
inline View Capsule() { return Shape(ShapeKind::capsule); }

View VStack(StackOptions options, std::vector<View> children);
inline View VStack(std::vector<View> children) { return VStack({}, std::move(children)); }
View HStack(StackOptions options, std::vector<View> children);
inline View HStack(std::vector<View> children) { return HStack({}, std::move(children)); }
View ZStack(Alignment alignment, std::vector<View> children);
inline View ZStack(std::vector<View> children) { return ZStack(Alignment::center(), std::move(children)); }
View Group(std::vector<View> children);
// Children keyed by id; duplicate ids are an error reported with a tree dump.
View ForEach(std::vector<std::pair<std::string, View>> items);
template <class Item>
View ForEach(const std::vector<Item>& items, const std::function<std::string(const Item&)>& id,
             const std::function<View(const Item&)>& content) {
  std::vector<std::pair<std::string, View>> keyed;
  for (const Item& item : items) keyed.emplace_back(id(item), content(item));
  return ForEach(std::move(keyed));
}

// Conditions: the branch taken is part of the identity.
View If(bool condition, View then, View otherwise = EmptyView());
View Optional(std::optional<View> view);
View Switch(size_t index, std::vector<View> cases);

View GeometryReader(std::function<View(const GeometryProxy&)> content);
View ScrollView(View content);
View Grid(GridOptions options, std::vector<View> rows);
View GridRow(std::vector<View> cells);
View NavigationStack(View content);
// The swipe-back rule of every navigation stack: a back swipe may begin only when
// more than one screen is on the stack.
bool navigationSwipeBackShouldBegin(size_t screensOnStack);
// The title colour of every navigation bar built from now on, process-wide
// (absent: the inherited foreground).
void setNavigationBarTitleColor(std::optional<Color> color);
std::optional<Color> navigationBarTitleColor();
View Button(View label, std::function<void()> action);
View Button(const std::string& title, std::function<void()> action);
// A one-line text field across the offered width: the text, or the placeholder
// in gray while empty. Tapping it asks for focus; ScreenHost::type types into it.
View TextField(const std::string& placeholder, Binding<std::string> text);

}  // namespace Quellora::platform::ui
