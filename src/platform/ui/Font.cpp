/*
 * Builds Font values: system and custom fonts take a sanitized size, text styles take size and
 * weight from a fixed table, and weight() returns a copy whose override wins over the base weight
 * in resolvedWeight.
 */
#include "quellora/platform/ui/Font.h"

#include "platform/ui/Geometry.h"

namespace Quellora::platform::ui {

namespace {
struct StyleSpec {
  double size;
  FontWeight weight;
};

StyleSpec spec(TextStyle style) {
  switch (style) {
    case TextStyle::largeTitle: return {34, FontWeight::regular};
    case TextStyle::title: return {28, FontWeight::regular};
    case TextStyle::title2: return {22, FontWeight::regular};
    case TextStyle::title3: return {20, FontWeight::regular};
    case TextStyle::headline: return {17, FontWeight::semibold};
    case TextStyle::body: return {17, FontWeight::regular};
    case TextStyle::callout: return {16, FontWeight::regular};
    case TextStyle::subheadline: return {15, FontWeight::regular};
    case TextStyle::footnote: return {13, FontWeight::regular};
    case TextStyle::caption: return {12, FontWeight::regular};
    case TextStyle::caption2: return {11, FontWeight::regular};
  }
  // Reached only for a value outside the listed styles, and it matches body.
  return {17, FontWeight::regular};
}
}  // namespace

Font Font::system(double size, FontWeight weight) {
  Font f;
  f.size = sanitizedSize(size);
  f.baseWeight = weight;
  return f;
}

Font Font::custom(std::string name, double size) {
  Font f;
  f.kind = Kind::custom;
  f.name = std::move(name);
  f.size = sanitizedSize(size);
  return f;
}

Font Font::textStyle(TextStyle style) {
  Font f;
  f.kind = Kind::textStyle;
  f.style = style;
  f.size = spec(style).size;
  f.baseWeight = spec(style).weight;
  return f;
}

// For example textStyle(headline).weight(bold) keeps size 17 and resolves to bold instead of
// semibold.
Font Font::weight(FontWeight w) const {
  Font f = *this;
  f.weightOverride = w;
  return f;
}

// Sanitized on read as well, so a non-finite or negative size yields 0.
double Font::pointSize() const { return sanitizedSize(size); }

FontWeight Font::resolvedWeight() const { return weightOverride.value_or(baseWeight); }

}  // namespace Quellora::platform::ui
