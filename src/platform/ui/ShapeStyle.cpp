#include "platform/ui/ShapeStyle.h"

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

}  // namespace Quellora::platform::ui
