#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quellora/platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace Quellora::platform::ui {

struct GradientStop {
  Color color;
  double location = 0;
  bool operator==(const GradientStop&) const = default;
};

// A gradient spanning the bounds it fills; start and end in unit coordinates.
struct LinearGradient {
  std::vector<GradientStop> stops;
  Point start{0.5, 0};
  Point end{0.5, 1};
  bool operator==(const LinearGradient&) const = default;
};

// A translucent fill.
enum class Material { ultraThin, thin, regular, thick, ultraThick };

// The foreground colour of the environment.
struct ForegroundStyle {
  bool operator==(const ForegroundStyle&) const = default;
};

using ShapeStyle = std::variant<Color, LinearGradient, Material, ForegroundStyle>;

// Whether a tap may land on a fill of this style (a clear colour lets it through).
bool isHittable(const ShapeStyle& style);
std::string describe(const ShapeStyle& style);

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
  double lineWidth = 1;
  LineCap lineCap = LineCap::butt;
  LineJoin lineJoin = LineJoin::miter;
  std::vector<double> dash{};
  bool operator==(const StrokeStyle&) const = default;
};

enum class CornerStyle { circular, continuous };

// What a shape draws: a fill, or a stroke (centred on the outline, or inside it
// for strokeBorder), trimmed to a fraction of the outline and inset from its frame.
struct ShapeDrawing {
  std::optional<ShapeStyle> fill{};
  std::optional<ShapeStyle> stroke{};
  StrokeStyle strokeStyle{};
  bool strokeInside = false;
  double trimFrom = 0;
  double trimTo = 1;
  double inset = 0;
  bool operator==(const ShapeDrawing&) const = default;
};

// A drawing's animatable numbers (stroke width, trim, plain fill and stroke
// colours) and how sampled ones are shown.
std::vector<double> animatableValues(const ShapeDrawing& drawing);
void showAnimatableValues(ShapeDrawing& drawing, const std::vector<double>& values);
// A plain colour as four numbers and back (named colours are not animated).
std::vector<double> colorValues(const Color& color);
void showColorValues(Color& color, const std::vector<double>& values, size_t at = 0);

}  // namespace Quellora::platform::ui
