#pragma once

#include <optional>
#include <string>

#include "quellora/Export.h"

namespace Quellora::platform::ui {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

// A requested font: the system face (Lato) at a size and weight, a custom face by
// exact PostScript or full name, or a text style; plus an optional weight override.
struct QUELLORA_API Font {
  enum class Kind { system, custom, textStyle };

  Kind kind = Kind::system;
  double size = 17;
  FontWeight baseWeight = FontWeight::regular;
  std::string name;
  TextStyle style = TextStyle::body;
  std::optional<FontWeight> weightOverride;

  static Font system(double size, FontWeight weight = FontWeight::regular);
  static Font custom(std::string name, double size);
  static Font textStyle(TextStyle style);

  Font weight(FontWeight w) const;
  // The size in points (a text style's size for styles; never negative).
  double pointSize() const;
  FontWeight resolvedWeight() const;
  bool operator==(const Font&) const = default;
};

}  // namespace Quellora::platform::ui
