#pragma once

#include <optional>
#include <string>

#include "quellora/Export.h"

namespace Quellora::platform::ui {

// Where a named colour is looked up when drawn.
enum class ColorSource {
  any,     // the system palette, else the host's colour sets, else the kit's
  system,  // the system palette (light; there is no dark mode here)
  kit,     // the kit bundle's colour sets
  host,    // the host bundle's colour sets
};

struct ColorComponents {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;
  bool operator==(const ColorComponents&) const = default;
};

// An extended-sRGB colour with alpha, or a named colour resolved when drawn.
struct QUELLORA_API Color {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;
  std::string name;  // a named (system, kit or host) colour; empty for plain components
  ColorSource source = ColorSource::any;

  static Color rgb(double red, double green, double blue, double alpha = 1) { return {red, green, blue, alpha, {}}; }
  static Color named(std::string colorName) { return {0, 0, 0, 1, std::move(colorName)}; }
  static Color system(std::string colorName) { return {0, 0, 0, 1, std::move(colorName), ColorSource::system}; }
  static Color kitAsset(std::string colorName) { return {0, 0, 0, 1, std::move(colorName), ColorSource::kit}; }
  static Color hostAsset(std::string colorName) { return {0, 0, 0, 1, std::move(colorName), ColorSource::host}; }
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
  // The components now: a named colour is looked up (and its alpha multiplied by
  // this one's); absent when no table has the name.
  std::optional<ColorComponents> components() const;
  bool isClear() const { return name.empty() && a <= 0; }
  std::string describe() const;
  bool operator==(const Color&) const = default;
};

}  // namespace Quellora::platform::ui
