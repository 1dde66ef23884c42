/*
 * Reads and writes the numbers an animation interpolates for a shape drawing, and answers two
 * small questions about a fill style. animatableValues flattens a drawing into eleven numbers in a
 * fixed order, and showAnimatableValues reads that same order back, so the two must change
 * together. A missing or non-plain colour is written as four zeros, and it is not overwritten when
 * the numbers are shown.
 */
#include "platform/ui/ShapeStyle.h"

#include <algorithm>

namespace Quellora::platform::ui {

bool isHittable(const ShapeStyle& style) {
  if (auto* color = std::get_if<Color>(&style)) return !color->isClear();
  return true;
}

std::string describe(const ShapeStyle& style) {
  if (auto* color = std::get_if<Color>(&style)) return color->describe();
  if (auto* gradient = std::get_if<LinearGradient>(&style)) {
    return "gradient of " + std::to_string(gradient->stops.size()) + " stops";
  }
  if (std::holds_alternative<Material>(style)) return "material";
  return "foreground";
}

std::vector<double> colorValues(const Color& color) { return {color.r, color.g, color.b, color.a}; }

void showColorValues(Color& color, const std::vector<double>& values, size_t at) {
  // Named colours are left untouched, and so is the colour when the vector is too short to hold
  // four numbers from `at`. Alpha is clamped to 0…1; the other channels are not clamped.
  if (!color.name.empty() || values.size() < at + 4) return;
  color.r = values[at];
  color.g = values[at + 1];
  color.b = values[at + 2];
  color.a = std::clamp(values[at + 3], 0.0, 1.0);
}

namespace {
const Color* plainColor(const std::optional<ShapeStyle>& style) {
  const Color* color = style ? std::get_if<Color>(&*style) : nullptr;
  return color && color->name.empty() ? color : nullptr;
}
}  // namespace

std::vector<double> animatableValues(const ShapeDrawing& drawing) {
  std::vector<double> values{drawing.strokeStyle.lineWidth, drawing.trimFrom, drawing.trimTo};
  for (const auto* style : {&drawing.fill, &drawing.stroke}) {
    const Color* color = plainColor(*style);
    for (double v : color ? colorValues(*color) : std::vector<double>(4, 0)) values.push_back(v);
  }
  return values;
}

void showAnimatableValues(ShapeDrawing& drawing, const std::vector<double>& values) {
  // The layout is width, trimFrom, trimTo, then fill r, g, b, a at 3 and stroke r, g, b, a at 7:
  // eleven numbers in all, as animatableValues builds them.
  if (values.size() != 11) return;
  drawing.strokeStyle.lineWidth = std::max(values[0], 0.0);
  drawing.trimFrom = std::clamp(values[1], 0.0, 1.0);
  // The lower bound is trimFrom, so from never passes to: sampled values 0.6 and 0.4 show a trim
  // from 0.6 to 0.6.
  drawing.trimTo = std::clamp(values[2], drawing.trimFrom, 1.0);
  size_t at = 3;
  for (auto* style : {&drawing.fill, &drawing.stroke}) {
    if (auto* color = style->has_value() ? std::get_if<Color>(&**style) : nullptr) showColorValues(*color, values, at);
    at += 4;
  }
}

}  // namespace Quellora::platform::ui
