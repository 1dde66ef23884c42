#pragma once

#include <optional>
#include <string>

#include "platform/ui/Environment.h"
#include "quellora/platform/ui/Font.h"
#include "platform/ui/Geometry.h"

typedef struct _cairo cairo_t;

namespace Quellora::platform::ui {

struct TextRequest {
  std::string text;
  Font font;
  std::optional<double> width;   // absent or infinite: unwrapped
  std::optional<double> height;  // a finite height caps the lines (never below one)
  std::optional<int> lineLimit;
  double lineSpacing = 0;
  TextAlignment alignment = TextAlignment::leading;
  double minimumScaleFactor = 1;
};

struct TextMeasurement {
  Size size;
  int lineCount = 0;
  double requestedSize = 0;
  double usedSize = 0;
  std::string face;
  bool ellipsized = false;
};

// Measures text with Pango: word-and-character wrapping at the width, \n, \r and
// \r\n as line breaks; text that overflows its lines or a finite height shrinks (down
// to the minimum scale factor) and is ellipsized at the end when even that does not fit.
TextMeasurement measureText(const TextRequest& request);
// Draws the text as measured for the request (wrapped, shrunk, ellipsized) with its
// top leading corner at `origin`, in the current source.
void showText(cairo_t* cr, const TextRequest& request, Point origin);
// How many characters of the text no face of the UI's fonts has (drawn as
// missing-glyph boxes), in that font.
int unknownGlyphCount(const std::string& text, const Font& font);

}  // namespace Quellora::platform::ui
