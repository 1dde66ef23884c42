#pragma once

#include <string>

namespace Quellora::platform::ui {

// An extended-sRGB colour with alpha, or a named colour resolved when drawn.
struct Color {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;
  std::string name;  // a named (system, kit or host) colour; empty for plain components

  static Color rgb(double red, double green, double blue, double alpha = 1) { return {red, green, blue, alpha, {}}; }
  static Color named(std::string colorName) { return {0, 0, 0, 1, std::move(colorName)}; }
  static Color black() { return rgb(0, 0, 0); }
  static Color white() { return rgb(1, 1, 1); }
  static Color red() { return rgb(1, 0.231, 0.188); }
  static Color blue() { return rgb(0, 0.478, 1); }
  static Color gray() { return rgb(0.557, 0.557, 0.576); }
  static Color clear() { return rgb(0, 0, 0, 0); }

  Color opacity(double factor) const {
    Color c = *this;
    c.a *= factor;
    return c;
  }
  bool isClear() const { return name.empty() && a <= 0; }
  std::string describe() const;
  bool operator==(const Color&) const = default;
};

}  // namespace Quellora::platform::ui
